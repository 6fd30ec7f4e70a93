#include "platform/toolkit/qt/FlatProgress.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace singrove {

void PaintFlatProgress(QPainter& painter, const QRect& rect, const QPalette& palette,
                       int thousandths, const QString& text) {
  const QRect inside = rect.adjusted(1, 1, -1, -1);
  QRect done = inside;
  done.setWidth(inside.width() * std::clamp(thousandths, 0, 1000) / 1000);
  painter.fillRect(rect, palette.color(QPalette::Mid));
  painter.fillRect(inside, palette.color(QPalette::Base));
  painter.fillRect(done, palette.color(QPalette::Highlight));
  if (text.isEmpty()) return;
  // The words in the highlighted text colour over the filled part, in the text colour elsewhere.
  const auto words = [&](const QRect& part, QPalette::ColorRole colour) {
    painter.save();
    painter.setClipRect(part, Qt::IntersectClip);
    painter.setPen(palette.color(colour));
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.restore();
  };
  words(done, QPalette::HighlightedText);
  words(inside.adjusted(done.width(), 0, 0, 0), QPalette::Text);
}

void FlatProgressBar::Show(int value, int maximum) {
  if (value == this->value() && maximum == this->maximum()) return;
  // QProgressBar::setValue repaints at once, and with it everything else waiting to be painted;
  // held back, the bar is painted with the rest.
  setUpdatesEnabled(false);
  setRange(0, maximum);
  setValue(value);
  setUpdatesEnabled(true);  // schedules the paint
}

void FlatProgressBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const qint64 span = static_cast<qint64>(maximum()) - minimum();
  const int thousandths =
      span > 0 ? static_cast<int>((static_cast<qint64>(value()) - minimum()) * 1000 / span) : -1;
  PaintFlatProgress(painter, rect(), palette(), thousandths, text());
}

}  // namespace singrove
