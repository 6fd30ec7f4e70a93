/*
 * Serves a flat list of FollowRow values to Qt views as a table of kFollowColumnCount columns.
 * Every valid parent gets zero rows and columns, so nothing nests. data turns each role into cell
 * text from FollowCellText, a sort key, or the progress and syncing values that the state column's
 * delegate reads. SetRows swaps the whole list inside a model reset; ChangeRow edits rows in place
 * and signals dataChanged across each changed row.
 */
#include "platform/toolkit/qt/FollowTableModel.h"

#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/qt/QtText.h"

namespace singrove {

int FollowTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FollowTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kFollowColumnCount;
}

QVariant FollowTableModel::data(const QModelIndex& index, int role) const {
  // Rows are bounded by the list's size and columns by kFollowColumnCount, so an index from a
  // stale view gets an empty value instead of reading past rows_.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kFollowColumnCount) {
    return {};
  }
  const FollowRow& row = Row(index.row());
  const int column = index.column();
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
    return Utf8ToQString(FollowCellText(row, column));
  }
  // Recordings sort as numbers, so 9 comes before 10 rather than after it as text would. Last sync
  // sorts by its raw when string, and every other column sorts by its shown text.
  if (role == kSortRole) {
    if (column == kFollowRecordings) return static_cast<qulonglong>(row.recordings);
    if (column == kFollowLastSync) return Utf8ToQString(row.last.when);
    return Utf8ToQString(FollowCellText(row, column));
  }
  // The progress and syncing roles answer only in the state column; every other column falls
  // through to an empty value.
  if (column == kFollowState) {
    if (role == kProgressRole) return FollowProgress(row);
    if (role == kSyncingRole) return row.state == FollowRowState::kSyncing;
  }
  if (role == Qt::TextAlignmentRole && column == kFollowRecordings) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant FollowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Utf8ToQString(FollowColumnTitle(section));
}

void FollowTableModel::SetRows(const std::vector<FollowRow>& rows) {
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

// A linear search by uid. Each row with a matching uid is replaced and gets one dataChanged from
// its first to its last column; an unknown uid changes nothing and signals nothing.
void FollowTableModel::ChangeRow(const FollowRow& row) {
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    if (rows_[k].uid != row.uid) continue;
    rows_[k] = row;
    const int at = static_cast<int>(k);
    emit dataChanged(index(at, 0), index(at, kFollowColumnCount - 1));
  }
}

}  // namespace singrove
