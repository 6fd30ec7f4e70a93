/*
 * Holds the archive rows and builds lines_, the list of row indices that pass the filter, in the
 * order shown. A title is case-folded only while a filter is set, and it is folded again whenever
 * that title changes. Add, Change, SetFilter and SortBy leave lines_ unchanged; only Arrange
 * rebuilds it, so a toolkit must call Arrange before reading Lines, RowAtLine or LineOfRow.
 */
#include "platform/toolkit/ArchiveTable.h"

#include <algorithm>
#include <cstdint>

#include "platform/codepage/Utf8Text.h"
#include "platform/toolkit/ArchiveTexts.h"

namespace singrove {
namespace {

// Where the row is, then how far its download got: rows of one status sort by their progress.
std::int64_t StatusOrder(const ArchiveRow& row) {
  // Progress runs from 0 to 1000, with unknown (-1) taken as 0, so a step of 2000 keeps the
  // statuses apart. A download (3) at 45% gives 6450, which is still below a row that is retrying
  // (8000).
  return static_cast<std::int64_t>(row.status) * 2000 + std::max(ArchiveProgress(row), 0);
}

}  // namespace

std::string ArchiveCellText(const ArchiveRow& row, int column) {
  switch (column) {
    case kArchiveTitle:
      return row.title;
    case kArchiveComments:
      return std::to_string(row.comments);
    case kArchivePlays:
      return std::to_string(row.plays);
    case kArchiveSize:
      return row.size ? ArchiveSizeText(*row.size) : std::string();
    case kArchiveStatus:
      return ArchiveStatusText(row);
    default:
      return {};
  }
}

bool ArchiveRowBefore(const ArchiveRow& a, const ArchiveRow& b, int column) {
  switch (column) {
    case kArchiveTitle:
      return a.title < b.title;
    case kArchiveComments:
      return a.comments < b.comments;
    case kArchivePlays:
      return a.plays < b.plays;
    case kArchiveSize:
      // A size not yet known sorts as 0.
      return a.size.value_or(0) < b.size.value_or(0);
    case kArchiveStatus:
      return StatusOrder(a) < StatusOrder(b);
    default:
      return false;
  }
}

void ArchiveTable::Add(const std::vector<ArchiveRow>& rows) {
  entries_.reserve(entries_.size() + rows.size());
  for (const ArchiveRow& row : rows) {
    entries_.push_back({.row = row, .foldedTitle = {}, .folded = false});
    // While a filter is set, every entry must carry its folded title, because Shown reads it.
    if (Filtered()) Fold(entries_.back());
  }
}

std::size_t ArchiveTable::Change(std::size_t first, const std::vector<ArchiveRow>& rows) {
  if (first >= entries_.size()) return 0;
  // Rows past the end of the table are ignored; the return value tells the caller how many were
  // applied.
  const std::size_t count = std::min(rows.size(), entries_.size() - first);
  for (std::size_t k = 0; k < count; ++k) {
    Entry& entry = entries_[first + k];
    const bool retitled = rows[k].title != entry.row.title;
    entry.row = rows[k];
    // An entry whose title is unchanged keeps its fold, so progress updates do not fold the title
    // again.
    if (retitled) {
      entry.folded = false;
      if (Filtered()) Fold(entry);
    }
  }
  return count;
}

void ArchiveTable::Clear() {
  entries_.clear();
  lines_.clear();
}

void ArchiveTable::SetFilter(std::string_view typed) {
  filter_ = FoldCase(typed);
  // Clearing the filter keeps the folded titles, which remain correct because a retitled entry
  // loses its fold.
  if (!Filtered()) return;
  for (Entry& entry : entries_) {
    if (!entry.folded) Fold(entry);
  }
}

bool ArchiveTable::Shown(std::size_t row) const {
  // row must be below Size(); there is no bounds check.
  return !Filtered() || entries_[row].foldedTitle.find(filter_) != std::string::npos;
}

void ArchiveTable::SortBy(int column) {
  // A new column always starts ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
}

void ArchiveTable::Arrange() {
  lines_.clear();
  lines_.reserve(entries_.size());
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    if (Shown(row)) lines_.push_back(row);
  }
  if (sortColumn_ < 0) return;
  const int column = sortColumn_;
  const bool ascending = ascending_;
  // The sort is stable, so rows that compare equal keep the order they were added in, both
  // ascending and descending.
  std::stable_sort(lines_.begin(), lines_.end(), [&](std::size_t a, std::size_t b) {
    return ascending ? ArchiveRowBefore(Row(a), Row(b), column)
                     : ArchiveRowBefore(Row(b), Row(a), column);
  });
}

int ArchiveTable::RowAtLine(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return -1;
  return static_cast<int>(lines_[static_cast<std::size_t>(line)]);
}

// This is a linear search through the shown lines.
int ArchiveTable::LineOfRow(std::size_t row) const {
  const auto found = std::find(lines_.begin(), lines_.end(), row);
  return found == lines_.end() ? -1 : static_cast<int>(found - lines_.begin());
}

void ArchiveTable::Fold(Entry& entry) {
  entry.foldedTitle = FoldCase(entry.row.title);
  entry.folded = true;
}

}  // namespace singrove
