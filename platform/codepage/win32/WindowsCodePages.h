#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace singrove::win32 {

// Conversions through the system's MultiByteToWideChar and WideCharToMultiByte.

inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageUtf8 = 65001;

// The UTF-16 units of bytes in codePage; a sequence the code page does not define becomes U+FFFD
// (each byte of it for code page 936). "" for an empty input or a code page the system lacks.
std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes);

// The bytes of UTF-16 units in codePage; a character it lacks becomes '?'. flags are those of
// WideCharToMultiByte (WC_COMPOSITECHECK); "" on failure.
std::string EncodeCodePage(unsigned codePage, std::u16string_view wide, unsigned long flags = 0);

// The code page of a character-set name as web pages declare it (letter case ignored);
// std::nullopt for a name the table does not know. UTF-16 names give 1200 (little-endian), 1201
// (big-endian) or 1202 for "utf-16" (byte-order mark decides, big-endian without one).
std::optional<unsigned> CodePageOfCharset(std::string_view name);

}  // namespace singrove::win32
