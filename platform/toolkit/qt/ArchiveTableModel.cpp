/*
 * Adapts an ArchiveTable to Qt's table model. Row count, cell texts and progress come from the
 * table and the ArchiveTexts helpers, and each batch change sends the matching insert, change or
 * reset signals. The proxy holds no filter or order of its own: it asks the same table which rows
 * are shown and sorts with ArchiveRowBefore. For that reason a filter change must be followed by
 * invalidateFilter.
 */
#include "platform/toolkit/qt/ArchiveTableModel.h"

#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/qt/QtText.h"

namespace singrove {

int ArchiveTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invalid root index has rows.
  return parent.isValid() ? 0 : static_cast<int>(table_.Size());
}

int ArchiveTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kArchiveColumnCount;
}

QString ArchiveTableModel::SizeText(std::uint64_t bytes) {
  return Utf8ToQString(ArchiveSizeText(bytes));
}

QString ArchiveTableModel::StatusText(const ArchiveRow& row) {
  return Utf8ToQString(ArchiveStatusText(row));
}

QVariant ArchiveTableModel::data(const QModelIndex& index, int role) const {
  // An index out of range gives an empty QVariant for every role.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kArchiveColumnCount) {
    return {};
  }
  const ArchiveRow& row = Row(index.row());
  const int column = index.column();
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    // Screen readers get the same text as the display for every column.
    return Utf8ToQString(ArchiveCellText(row, column));
  }
  if (column == kArchiveStatus) {
    if (role == Qt::AccessibleDescriptionRole) return StatusText(row);
    if (role == kProgressRole) return ArchiveProgress(row);
    if (role == kDownloadingRole) return row.status == ArchiveRowStatus::kDownloading;
  }
  // Only columns marked as numbers align right.
  if (role == Qt::TextAlignmentRole && kArchiveColumns[static_cast<std::size_t>(column)].number) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant ArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kArchiveColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromUtf8(kArchiveColumns[static_cast<std::size_t>(section)].header);
}

void ArchiveTableModel::AddRows(const std::vector<ArchiveRow>& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  // The insert range is announced before the table grows; adding 3 rows to 5 announces rows 5 to
  // 7.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  table_.Add(rows);
  endInsertRows();
}

void ArchiveTableModel::ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) {
  const std::size_t count = table_.Change(first, rows);
  if (count == 0) return;
  // The signal covers only the count that table_.Change reports, and no signal is sent when that
  // count is zero.
  emit dataChanged(index(static_cast<int>(first), 0),
                   index(static_cast<int>(first + count - 1), kArchiveColumnCount - 1));
}

void ArchiveTableModel::Clear() {
  // An empty table skips the reset so views are not disturbed.
  if (table_.Size() == 0) return;
  beginResetModel();
  table_.Clear();
  endResetModel();
}

ArchiveTableProxy::ArchiveTableProxy(ArchiveTableModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(model);
}

void ArchiveTableProxy::SetFilter(const QString& typed) {
  model_->Table().SetFilter(typed.toStdString());
  // The filter lives in the shared table, so the proxy must recheck every row after it changes.
  invalidateFilter();
}

bool ArchiveTableProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return model_->Table().Shown(static_cast<std::size_t>(sourceRow));
}

bool ArchiveTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // Both indexes are source indexes, compared by the column the view sorts by.
  return ArchiveRowBefore(model_->Row(left.row()), model_->Row(right.row()), left.column());
}

}  // namespace singrove
