// UTF-8 at the program's edges, through the system's converters.
#include <windows.h>

#include "platform/codepage/Utf8Text.h"
#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove {

using win32::DecodeCodePage;
using win32::EncodeCodePage;
using win32::kCodePageGbk;
using win32::kCodePageUtf8;

// Goes through UTF-16: the UTF-8 is decoded by code page 65001, then encoded to 936. A character
// GBK lacks becomes '?', and a surrogate pair becomes a single '?'.
std::string ConvertUtf8ToGbk(std::string_view utf8) {
  return EncodeCodePage(kCodePageGbk, DecodeCodePage(kCodePageUtf8, utf8));
}

std::string ConvertGbkToUtf8(std::string_view gbk) {
  return EncodeCodePage(kCodePageUtf8, DecodeCodePage(kCodePageGbk, gbk));
}

// Decoding turns each sequence that is not UTF-8 into U+FFFD, so encoding back gives valid UTF-8.
std::string ReplaceInvalidUtf8(std::string_view bytes) {
  return EncodeCodePage(kCodePageUtf8, DecodeCodePage(kCodePageUtf8, bytes));
}

// Uses the invariant locale's lower case, so the result does not depend on the user's regional
// settings.
std::string FoldCase(std::string_view utf8) {
  const std::u16string wide = DecodeCodePage(kCodePageUtf8, utf8);
  if (wide.empty()) return {};
  const auto* source = reinterpret_cast<const wchar_t*>(wide.data());
  const int length = static_cast<int>(wide.size());
  // The first call, with a null buffer, measures; the second fills exactly that many units.
  const int needed = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, source, length, nullptr,
                                   0, nullptr, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string folded(static_cast<std::size_t>(needed), u'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, source, length,
                    reinterpret_cast<wchar_t*>(folded.data()), needed, nullptr, nullptr, 0) <= 0) {
    return {};
  }
  return EncodeCodePage(kCodePageUtf8, folded);
}

}  // namespace singrove
