#include "platform/toolkit/qt/ArchiveStatusDelegate.h"

#include <QPainter>

#include "platform/toolkit/qt/ArchiveTableModel.h"
#include "platform/toolkit/qt/FlatProgress.h"

namespace singrove {

void ArchiveStatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  if (!index.data(ArchiveTableModel::kDownloadingRole).toBool()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // Without a known size the bar stays empty and its words say how much arrived.
  PaintFlatProgress(*painter, option.rect.adjusted(2, 2, -2, -2), option.palette,
                    index.data(ArchiveTableModel::kProgressRole).toInt(),
                    index.data(Qt::DisplayRole).toString());
}

}  // namespace singrove
