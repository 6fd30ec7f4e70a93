#pragma once

#include <string>
#include <string_view>

namespace singrove::win32 {

// Bytes as WinHTTP takes them: read as UTF-8 when they are valid UTF-8, otherwise one unit per
// byte (ISO 8859-1), so that no byte of an address or a header line is lost.
std::wstring WideFromBytes(std::string_view bytes);

// The UTF-8 form of text that WinHTTP gave; a lone surrogate becomes U+FFFD.
std::string Utf8FromSystem(std::wstring_view wide);

}  // namespace singrove::win32
