// Declared character sets decoded by the system's converters, the code page found by name.
#include <algorithm>
#include <string>

#include "platform/codepage/CharsetDecoder.h"
#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove {
namespace {

constexpr unsigned kUtf16Little = 1200;
constexpr unsigned kUtf16Big = 1201;
constexpr unsigned kUtf16Marked = 1202;

// UTF-16 bytes as units (the system converts no UTF-16 code page); an odd last byte becomes
// U+FFFD.
std::u16string Utf16Units(std::span<const unsigned char> bytes, bool bigEndian) {
  std::u16string wide;
  wide.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = bytes[i];
    const unsigned second = bytes[i + 1];
    wide.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  if (bytes.size() % 2 != 0) wide.push_back(u'\xFFFD');
  return wide;
}

bool StartsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// The UTF-16 form of bytes in codePage, without the encoding's own byte-order mark.
std::u16string Decode(unsigned codePage, std::span<const unsigned char> bytes) {
  if (codePage == kUtf16Marked) {
    if (StartsWith(bytes, {0xFF, 0xFE})) return Utf16Units(bytes.subspan(2), false);
    if (StartsWith(bytes, {0xFE, 0xFF})) return Utf16Units(bytes.subspan(2), true);
    return Utf16Units(bytes, true);
  }
  if (codePage == kUtf16Little) {
    return Utf16Units(bytes.subspan(StartsWith(bytes, {0xFF, 0xFE}) ? 2 : 0), false);
  }
  if (codePage == kUtf16Big) {
    return Utf16Units(bytes.subspan(StartsWith(bytes, {0xFE, 0xFF}) ? 2 : 0), true);
  }
  if (codePage == win32::kCodePageUtf8 && StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    bytes = bytes.subspan(3);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return win32::DecodeCodePage(codePage, text);
}

}  // namespace

std::optional<std::string> DecodeCharset(std::string_view charsetName,
                                         std::span<const unsigned char> bytes) {
  const std::optional<unsigned> codePage = win32::CodePageOfCharset(charsetName);
  if (!codePage) return std::nullopt;
  std::u16string wide = Decode(*codePage, bytes);
  const std::size_t nul = wide.find(u'\0');
  if (nul != std::u16string::npos) wide.resize(nul);
  return win32::EncodeCodePage(win32::kCodePageGbk, wide);
}

}  // namespace singrove
