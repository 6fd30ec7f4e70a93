#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

namespace singrove {

// Paints a flat progress bar over rect in the system's colours, as the Qt window paints its bars:
// a frame, thousandths of the inside filled in the highlight colour (none when negative: the size
// is not known), and text centred on it, in the highlighted text colour over the filled part.
// With a fill colour, the filled part has that colour and the text is in the text colour
// throughout.
void PaintFlatProgress(HDC dc, const RECT& rect, int thousandths, std::wstring_view text,
                       std::optional<COLORREF> fill = std::nullopt);

}  // namespace singrove
