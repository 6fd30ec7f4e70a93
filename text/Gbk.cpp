#include "text/Gbk.h"

#include <algorithm>

#include "platform/codepage/Utf8Text.h"

namespace singrove {
namespace {

// True when every byte is ASCII, which GBK and UTF-8 both write as it is: no conversion needed.
bool PlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

Text Gbk(std::string_view utf8) {
  return PlainAscii(utf8) ? Text(utf8) : ConvertUtf8ToGbk(utf8);
}

std::string GbkToUtf8(std::string_view gbk) {
  return PlainAscii(gbk) ? std::string(gbk) : ConvertGbkToUtf8(gbk);
}

}  // namespace singrove
