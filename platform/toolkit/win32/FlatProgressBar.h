#pragma once

#include <windows.h>

#include <string_view>

namespace singrove {

// Paints a flat progress bar over rect in the system's colours, as the Qt window paints its bars:
// a frame, thousandths of the inside filled in the highlight colour (none when negative: the size
// is not known), and text centred on it, in the highlighted text colour over the filled part.
void PaintFlatProgress(HDC dc, const RECT& rect, int thousandths, std::wstring_view text);

}  // namespace singrove
