#include "platform/codepage/win32/WindowsCodePages.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace singrove::win32 {
namespace {

bool FitsInt(std::size_t size) {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

// Converts with the given flags; "" when the system refuses (an invalid sequence under
// MB_ERR_INVALID_CHARS, an unknown code page).
std::u16string Decode(unsigned codePage, DWORD flags, std::string_view bytes) {
  if (bytes.empty() || !FitsInt(bytes.size())) return {};
  const int length = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(codePage, flags, bytes.data(), length,
                                          reinterpret_cast<wchar_t*>(wide.data()), needed);
  wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return wide;
}

bool IsGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsGbkTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// GBK with each byte of an invalid sequence as U+FFFD, character by character: the system
// would put its own default character there.
std::u16string DecodeGbkCharacterwise(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      wide.push_back(static_cast<char16_t>(lead));
      ++i;
      continue;
    }
    const bool pair = IsGbkLead(lead) && i + 1 < bytes.size() &&
                      IsGbkTrail(static_cast<unsigned char>(bytes[i + 1]));
    const std::u16string one =
        Decode(kCodePageGbk, MB_ERR_INVALID_CHARS, bytes.substr(i, pair ? 2 : 1));
    if (one.empty()) {
      wide.push_back(u'\xFFFD');
      ++i;
    } else {
      wide += one;
      i += pair ? 2 : 1;
    }
  }
  return wide;
}

// Code page 936 has no character beyond the first plane: each surrogate pair becomes one
// character it lacks, so that it turns into one '?' and not two on every system.
std::u16string_view OnePerCharacter(std::u16string_view wide, std::u16string& storage) {
  const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  if (std::none_of(wide.begin(), wide.end(), high)) return wide;
  storage.clear();
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (high(wide[i]) && i + 1 < wide.size() && low(wide[i + 1])) {
      storage.push_back(u'\xFFFD');
      ++i;
    } else {
      storage.push_back(wide[i]);
    }
  }
  return storage;
}

}  // namespace

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes) {
  if (codePage != kCodePageGbk) return Decode(codePage, 0, bytes);
  std::u16string strict = Decode(kCodePageGbk, MB_ERR_INVALID_CHARS, bytes);
  if (!strict.empty() || bytes.empty()) return strict;
  return DecodeGbkCharacterwise(bytes);
}

std::string EncodeCodePage(unsigned codePage, std::u16string_view wide, unsigned long flags) {
  std::u16string collapsed;
  if (codePage == kCodePageGbk) wide = OnePerCharacter(wide, collapsed);
  if (wide.empty() || !FitsInt(wide.size())) return {};
  const auto* source = reinterpret_cast<const wchar_t*>(wide.data());
  const int length = static_cast<int>(wide.size());
  const DWORD dwFlags = static_cast<DWORD>(flags);
  const int needed =
      WideCharToMultiByte(codePage, dwFlags, source, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  const int written = WideCharToMultiByte(codePage, dwFlags, source, length, bytes.data(), needed,
                                          nullptr, nullptr);
  bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return bytes;
}

}  // namespace singrove::win32
