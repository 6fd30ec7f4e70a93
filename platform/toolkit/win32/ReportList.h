#pragma once

#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <string>
#include <string_view>

namespace singrove {

// Adds the column index to the report list view table under header, width pixels wide; a number
// column is aligned right, except the first, which the list view always aligns left.
void AddReportColumn(HWND table, int index, const std::wstring& header, int width, bool number);

// Whether a request of a virtual list view for a cell asks for its text and has room for it.
bool AsksForCellText(const LVITEMW& item);

// Answers a request that AsksForCellText with text, cut to the room the request has.
void GiveCellText(LVITEMW& item, std::wstring_view text);

// Shows the sort arrow of table on column, up when ascending, and on none of its other columns.
void ShowSortArrow(HWND table, int columnCount, int column, bool ascending);

// Gives column of table what the other columns leave of its width, 120 pixels at least.
void StretchColumn(HWND table, int column, int columnCount);

}  // namespace singrove
