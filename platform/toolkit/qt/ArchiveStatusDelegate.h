#pragma once

#include <QStyledItemDelegate>

namespace singrove {

// Paints the status cell of a downloading recording as a progress bar with its words on it; every
// other cell as usual.
class ArchiveStatusDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace singrove
