#pragma once

#include <QProgressBar>

class QPainter;
class QPalette;
class QRect;

namespace singrove {

// Progress bars drawn with plain opaque fills. The style's own bars (gradients, antialiased
// rounded frames) make Qt's raster engine split their fills across its painting threads and wait
// for them: on a busy machine the window's thread then sleeps until those threads get a
// processor, and the window handles no events meanwhile.

// Paints a bar over rect, thousandths of it filled (none when negative: the size is not known),
// with text centred on it.
void PaintFlatProgress(QPainter& painter, const QRect& rect, const QPalette& palette,
                       int thousandths, const QString& text);

// A progress bar painted as above, and painted with the window's other changes at the next turn
// of the event loop rather than at once whenever its value changes.
class FlatProgressBar final : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;
  // The bar shows value of 0 to maximum.
  void Show(int value, int maximum);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace singrove
