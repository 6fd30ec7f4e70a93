#pragma once

#include <windows.h>

#include <string>
#include <string_view>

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

}  // namespace singrove::test
