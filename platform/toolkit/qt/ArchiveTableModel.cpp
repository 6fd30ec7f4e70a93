#include "platform/toolkit/qt/ArchiveTableModel.h"

#include <QLocale>
#include <algorithm>

namespace singrove {
namespace {

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Thousandths of the download held, or -1 when its size is not known.
int Progress(const ArchiveRow& row) {
  if (!row.size || *row.size == 0) return -1;
  return static_cast<int>(std::min<std::uint64_t>(row.received * 1000 / *row.size, 1000));
}

}  // namespace

int ArchiveTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ArchiveTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString ArchiveTableModel::SizeText(std::uint64_t bytes) {
  return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1,
                                        QLocale::DataSizeTraditionalFormat);
}

QString ArchiveTableModel::StatusText(const ArchiveRow& row) {
  switch (row.status) {
    case ArchiveRowStatus::kQueued:
      return QStringLiteral("排队中");
    case ArchiveRowStatus::kResolving:
      return QStringLiteral("读取歌曲页面");
    case ArchiveRowStatus::kWaiting:
      return QStringLiteral("等待下载");
    case ArchiveRowStatus::kDownloading: {
      const int progress = Progress(row);
      if (progress < 0) return QStringLiteral("下载中 %1").arg(SizeText(row.received));
      return QStringLiteral("下载中 %1%").arg(progress / 10);
    }
    case ArchiveRowStatus::kRetrying:
      return QStringLiteral("稍后重试");
    case ArchiveRowStatus::kSaved:
      return QStringLiteral("已保存");
    case ArchiveRowStatus::kPresent:
      return QStringLiteral("已存在");
    case ArchiveRowStatus::kFailed:
      return QStringLiteral("失败：") + Utf8(row.reason);
    case ArchiveRowStatus::kStopped:
      return QStringLiteral("已停止");
    case ArchiveRowStatus::kGone:
      return QStringLiteral("已下架");
  }
  return {};
}

QVariant ArchiveTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ArchiveRow& row = rows_[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (column) {
      case kTitle:
        return Utf8(row.title);
      case kComments:
        return QString::number(row.comments);
      case kPlays:
        return QString::number(row.plays);
      case kSize:
        return row.size ? SizeText(*row.size) : QString();
      case kStatus:
        return StatusText(row);
      case kColumnCount:
        break;
    }
  }
  if (role == Qt::AccessibleDescriptionRole && column == kStatus) return StatusText(row);
  if (role == kSortRole) {
    switch (column) {
      case kTitle:
        return Utf8(row.title);
      case kComments:
        return static_cast<qlonglong>(row.comments);
      case kPlays:
        return static_cast<qlonglong>(row.plays);
      case kSize:
        return static_cast<qulonglong>(row.size.value_or(0));
      case kStatus:
        return static_cast<int>(row.status) * 2000 + std::max(Progress(row), 0);
      case kColumnCount:
        break;
    }
  }
  if (column == kStatus && role == kProgressRole) return Progress(row);
  if (column == kStatus && role == kDownloadingRole) {
    return row.status == ArchiveRowStatus::kDownloading;
  }
  if (role == Qt::TextAlignmentRole &&
      (column == kComments || column == kPlays || column == kSize)) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant ArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (section) {
    case kTitle:
      return QStringLiteral("歌名");
    case kComments:
      return QStringLiteral("留言");
    case kPlays:
      return QStringLiteral("收听");
    case kSize:
      return QStringLiteral("大小");
    case kStatus:
      return QStringLiteral("状态");
    default:
      return {};
  }
}

void ArchiveTableModel::AddRows(const std::vector<ArchiveRow>& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  endInsertRows();
}

void ArchiveTableModel::ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) {
  if (rows.empty() || first >= rows_.size()) return;
  const std::size_t count = std::min(rows.size(), rows_.size() - first);
  std::copy_n(rows.begin(), count, rows_.begin() + static_cast<std::ptrdiff_t>(first));
  emit dataChanged(index(static_cast<int>(first), 0),
                   index(static_cast<int>(first + count - 1), kColumnCount - 1));
}

void ArchiveTableModel::Clear() {
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  endResetModel();
}

}  // namespace singrove
