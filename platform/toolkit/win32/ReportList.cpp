/*
 * Helpers for report-style list view controls, built on the common controls' macros. They add
 * columns, answer a virtual list's requests for cell text, mark the sort column in the header and
 * widen one column to fill what the others leave.
 */
#include "platform/toolkit/win32/ReportList.h"

#include <algorithm>
#include <cwchar>

namespace singrove {

void AddReportColumn(HWND table, int index, const std::wstring& header, int width, bool number) {
  // Copied because the column structure takes a non-const text pointer.
  std::wstring text = header;
  LVCOLUMNW settings{};
  settings.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
  // The first column stays left-aligned whatever number says.
  settings.fmt = index > 0 && number ? LVCFMT_RIGHT : LVCFMT_LEFT;
  settings.cx = width;
  settings.pszText = text.data();
  settings.iSubItem = index;
  ListView_InsertColumn(table, index, &settings);
}

bool AsksForCellText(const LVITEMW& item) {
  return (item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0;
}

void GiveCellText(LVITEMW& item, std::wstring_view text) {
  // Leaves room for the terminating null: with cchTextMax 8, a 12-character text gives its first 7
  // characters. AsksForCellText makes sure cchTextMax is positive.
  const std::size_t size = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
  std::wmemcpy(item.pszText, text.data(), size);
  item.pszText[size] = L'\0';
}

void ShowSortArrow(HWND table, int columnCount, int column, bool ascending) {
  HWND header = ListView_GetHeader(table);
  for (int index = 0; index < columnCount; ++index) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, index, &item);
    // Both arrow flags are cleared on every column, so only column ends up with one.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (index == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    Header_SetItem(header, index, &item);
  }
}

void StretchColumn(HWND table, int column, int columnCount) {
  RECT inside;
  GetClientRect(table, &inside);
  int others = 0;
  for (int index = 0; index < columnCount; ++index) {
    if (index != column) others += ListView_GetColumnWidth(table, index);
  }
  // Example: an inside 600 pixels wide with the other columns taking 520 leaves 80, which is
  // raised to 120.
  ListView_SetColumnWidth(table, column, std::max<int>(inside.right - others, 120));
}

}  // namespace singrove
