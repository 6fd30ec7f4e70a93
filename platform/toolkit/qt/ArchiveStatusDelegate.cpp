#include "platform/toolkit/qt/ArchiveStatusDelegate.h"

#include <QApplication>
#include <QStyle>

#include "platform/toolkit/qt/ArchiveTableModel.h"

namespace singrove {

void ArchiveStatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  if (!index.data(ArchiveTableModel::kDownloadingRole).toBool()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const int progress = index.data(ArchiveTableModel::kProgressRole).toInt();
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = progress < 0 ? 0 : 1000;  // 0 to 0: busy, the size is not known yet
  bar.progress = std::max(progress, 0);
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.state = option.state | QStyle::State_Horizontal;
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

}  // namespace singrove
