#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// The archive window's table: one row per recording, changed in place in batches. Columns:
// title, comments, plays, size, status. Besides the text, each cell gives a value to sort by
// (kSortRole), and the status cell its progress (kProgressRole: 0 to 1000, -1 when the size is
// not known yet) and, for screen readers, the status in words.
class ArchiveTableModel final : public QAbstractTableModel {
 public:
  enum Column { kTitle, kComments, kPlays, kSize, kStatus, kColumnCount };
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kProgressRole = Qt::UserRole + 1;
  static constexpr int kDownloadingRole = Qt::UserRole + 2;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void AddRows(const std::vector<ArchiveRow>& rows);
  // Rows first, first + 1, ... take the values; one dataChanged over the range.
  void ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows);
  void Clear();
  const ArchiveRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  // What the status column says of a row, in words.
  static QString StatusText(const ArchiveRow& row);
  // A size in bytes as people read it: "3.4 MB".
  static QString SizeText(std::uint64_t bytes);

 private:
  std::vector<ArchiveRow> rows_;
};

}  // namespace singrove
