#pragma once

#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove::test {

// UTF-8 as the wide text the system's controls hold.
inline std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = win32::DecodeCodePage(win32::kCodePageUtf8, utf8);
  return std::wstring(wide.begin(), wide.end());
}

inline std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

inline std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The control's place and size in window's client area.
inline RECT PlaceOf(HWND control, HWND window) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Presses button as a click would.
inline void Press(HWND button) {
  SendMessageW(button, BM_CLICK, 0, 0);
}

inline bool IsChecked(HWND button) {
  return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The text the report list view table shows at line, column (a virtual one asks its window).
inline std::wstring CellOf(HWND table, int line, int column) {
  wchar_t text[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 512;
  SendMessageW(table, LVM_GETITEMTEXTW, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
  return text;
}

// The texts of column, from the top line down.
inline std::vector<std::wstring> ColumnOf(HWND table, int column) {
  std::vector<std::wstring> cells;
  for (int line = 0; line < ListView_GetItemCount(table); ++line) {
    cells.push_back(CellOf(table, line, column));
  }
  return cells;
}

// The header text of the report list view table's column; nullopt when it has no such column.
inline std::optional<std::wstring> ColumnHeaderOf(HWND table, int column) {
  wchar_t text[32] = {};
  LVCOLUMNW settings{};
  settings.mask = LVCF_TEXT;
  settings.pszText = text;
  settings.cchTextMax = 32;
  if (!ListView_GetColumn(table, column, &settings)) return std::nullopt;
  return text;
}

// Tells the window of the report list view table that its column's header was clicked.
inline void ClickColumnHeader(HWND table, int column) {
  NMLISTVIEW notice{};
  notice.hdr.hwndFrom = table;
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(table));
  notice.hdr.code = LVN_COLUMNCLICK;
  notice.iItem = -1;
  notice.iSubItem = column;
  SendMessageW(GetParent(table), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

}  // namespace singrove::test
