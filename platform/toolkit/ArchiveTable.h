#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// The archive window's table as every toolkit shows it: its columns, what a cell says, the order
// a column sorts by and the filter on the title. Toolkit-free; texts are UTF-8.

// The columns, in the order shown.
enum ArchiveColumn : int {
  kArchiveTitle,
  kArchiveComments,
  kArchivePlays,
  kArchiveSize,
  kArchiveStatus,
  kArchiveColumnCount,
};

// How a column looks: its header, its width in pixels (the title takes what the others leave)
// and whether it holds numbers (aligned to the right).
struct ArchiveColumnLook {
  const char* header;
  int width;
  bool number;
};
inline constexpr std::array<ArchiveColumnLook, kArchiveColumnCount> kArchiveColumns = {{
    {"歌名", 200, false},
    {"留言", 60, true},
    {"收听", 60, true},
    {"大小", 80, true},
    {"状态", 170, false},
}};

// What the cell of the row in column says; "" for a column that is not one.
std::string ArchiveCellText(const ArchiveRow& row, int column);

// True when a comes before b in column's ascending order: numbers as numbers, the title by its
// characters, the status by where the row is and then by how far its download got.
bool ArchiveRowBefore(const ArchiveRow& a, const ArchiveRow& b, int column);

// The rows of one archive window, as the program added and changed them, and which of them show
// in which order: those whose title holds the filter's text (letter case aside), sorted by one
// column or as added.
class ArchiveTable {
 public:
  // Appends rows after the last.
  void Add(const std::vector<ArchiveRow>& rows);
  // Rows first, first + 1, ... take the given values; how many rows there were to change.
  std::size_t Change(std::size_t first, const std::vector<ArchiveRow>& rows);
  void Clear();
  std::size_t Size() const { return entries_.size(); }
  const ArchiveRow& Row(std::size_t row) const { return entries_[row].row; }

  // The text typed into the filter (UTF-8); "" shows every row.
  void SetFilter(std::string_view typed);
  bool Filtered() const { return !filter_.empty(); }
  // True when the row's title holds the filter's text.
  bool Shown(std::size_t row) const;

  // Sorts by column, ascending; the same column again reverses the order. -1: as added.
  void SortBy(int column);
  int SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }
  // True when the lines are the rows in the order added, every row shown.
  bool AsAdded() const { return sortColumn_ < 0 && filter_.empty(); }

  // Makes the lines again from the rows, the filter and the order.
  void Arrange();
  // The rows shown, in the order shown, as Arrange last made them.
  const std::vector<std::size_t>& Lines() const { return lines_; }
  // The row shown at line, or -1.
  int RowAtLine(int line) const;
  // The line that shows row, or -1.
  int LineOfRow(std::size_t row) const;

 private:
  struct Entry {
    ArchiveRow row;
    std::string foldedTitle;  // kept while a filter is set
    bool folded = false;
  };
  static void Fold(Entry& entry);

  std::vector<Entry> entries_;
  std::vector<std::size_t> lines_;
  std::string filter_;  // folded
  int sortColumn_ = -1;
  bool ascending_ = true;
};

}  // namespace singrove
