#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove::win32 {

// UTF-8 as the wide text the system's controls take.
inline std::wstring WideText(std::string_view utf8) {
  const std::u16string wide = DecodeCodePage(kCodePageUtf8, utf8);
  return std::wstring(wide.begin(), wide.end());
}

// The controls' wide text as UTF-8.
inline std::string Utf8Text(std::wstring_view wide) {
  return EncodeCodePage(kCodePageUtf8, std::u16string(wide.begin(), wide.end()));
}

// The window's whole text.
inline std::wstring WindowTextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace singrove::win32
