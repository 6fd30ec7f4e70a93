#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <vector>

#include "platform/toolkit/ArchiveTable.h"

namespace singrove {

// The archive window's table: one row per recording, changed in place in batches, in the columns
// of ArchiveTable.h and with their texts. The status cell also gives its progress (kProgressRole:
// 0 to 1000, -1 when the size is not known yet) and, for screen readers, the status in words.
class ArchiveTableModel final : public QAbstractTableModel {
 public:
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
  const ArchiveRow& Row(int row) const { return table_.Row(static_cast<std::size_t>(row)); }
  // The rows and the filter on their titles.
  ArchiveTable& Table() { return table_; }
  const ArchiveTable& Table() const { return table_; }

  // What the status column says of a row, in words.
  static QString StatusText(const ArchiveRow& row);
  // A size in bytes as people read it: "3.4 MB".
  static QString SizeText(std::uint64_t bytes);

 private:
  ArchiveTable table_;
};

// The table as the view shows it: the model's rows that its table's filter shows, in the order of
// ArchiveRowBefore for the column sorted by.
class ArchiveTableProxy final : public QSortFilterProxyModel {
 public:
  explicit ArchiveTableProxy(ArchiveTableModel* model, QObject* parent);
  // Shows the rows whose title holds typed, letter case aside.
  void SetFilter(const QString& typed);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  ArchiveTableModel* model_;
};

}  // namespace singrove
