/*
 * Paints a progress bar with plain GDI fills: a frame one pixel wide in the shadow colour, an
 * inside in the window colour, and a filled part whose width is the clamped share given in
 * thousandths. The text is drawn twice under clipping, once over the filled part and once over the
 * rest. A character that straddles the edge therefore takes, in each half, the colour that suits
 * its background.
 */
#include "platform/toolkit/win32/FlatProgressBar.h"

#include <algorithm>

namespace singrove {
namespace {

// Draws text centred in within, only inside part, in colour.
void DrawWordsIn(HDC dc, const RECT& within, const RECT& part, std::wstring_view text, int colour) {
  // An empty part draws nothing.
  if (part.right <= part.left) return;
  // RestoreDC undoes the clip and the text settings, so the caller's DC is left as it came.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(colour));
  RECT box = within;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  RestoreDC(dc, saved);
}

}  // namespace

void PaintFlatProgress(HDC dc, const RECT& rect, int thousandths, std::wstring_view text,
                       std::optional<COLORREF> fill) {
  const RECT inside{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  if (inside.right <= inside.left || inside.bottom <= inside.top) return;
  RECT done = inside;
  // An inside 200 pixels wide at 375 thousandths fills 200*375/1000 = 75 pixels. Negative values
  // clamp to 0 and fill nothing; values over 1000 fill everything.
  done.right = inside.left + (inside.right - inside.left) * std::clamp(thousandths, 0, 1000) / 1000;
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
  FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
  // The fill colour goes in through the DC brush, so no brush is created or deleted.
  if (fill) SetDCBrushColor(dc, *fill);
  FillRect(
      dc, &done,
      fill ? static_cast<HBRUSH>(GetStockObject(DC_BRUSH)) : GetSysColorBrush(COLOR_HIGHLIGHT));
  if (text.empty()) return;
  // With a fill colour, the text keeps the normal text colour over both parts.
  DrawWordsIn(dc, inside, done, text, fill ? COLOR_WINDOWTEXT : COLOR_HIGHLIGHTTEXT);
  DrawWordsIn(dc, inside, RECT{done.right, inside.top, inside.right, inside.bottom}, text,
              COLOR_WINDOWTEXT);
}

}  // namespace singrove
