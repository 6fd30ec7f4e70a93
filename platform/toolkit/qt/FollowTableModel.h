#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "platform/toolkit/FollowWindow.h"
#include "platform/toolkit/qt/ArchiveTableModel.h"

namespace singrove {

// The follow window's table: one row per followed singer in the columns of FollowTexts.h. The
// state cell of the singer being synced gives its progress in the archive table's roles, so that
// ArchiveStatusDelegate paints it as a bar; kSortRole orders the numbers as numbers.
class FollowTableModel final : public QAbstractTableModel {
 public:
  static constexpr int kProgressRole = ArchiveTableModel::kProgressRole;
  static constexpr int kSyncingRole = ArchiveTableModel::kDownloadingRole;
  static constexpr int kSortRole = Qt::UserRole + 3;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetRows(const std::vector<FollowRow>& rows);
  // The row of row.uid takes its values.
  void ChangeRow(const FollowRow& row);
  const FollowRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

 private:
  std::vector<FollowRow> rows_;
};

}  // namespace singrove
