// UTF-8 at the program's edges, through the system's converters.
#include "platform/codepage/Utf8Text.h"
#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove {

using win32::DecodeCodePage;
using win32::EncodeCodePage;
using win32::kCodePageGbk;
using win32::kCodePageUtf8;

std::string ConvertUtf8ToGbk(std::string_view utf8) {
  return EncodeCodePage(kCodePageGbk, DecodeCodePage(kCodePageUtf8, utf8));
}

std::string ConvertGbkToUtf8(std::string_view gbk) {
  return EncodeCodePage(kCodePageUtf8, DecodeCodePage(kCodePageGbk, gbk));
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
  return EncodeCodePage(kCodePageUtf8, DecodeCodePage(kCodePageUtf8, bytes));
}

}  // namespace singrove
