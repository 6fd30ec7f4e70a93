/*
 * Converts between the program's byte strings and the UTF-16 text WinHTTP uses. Each direction
 * first measures the output with one system call, then fills a string of exactly that size with a
 * second call.
 */
#include "platform/winhttp/WideText.h"

#include <windows.h>

#include <climits>

namespace singrove::win32 {

std::wstring WideFromBytes(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  // Invalid UTF-8 makes the measuring call fail, so each byte becomes the unit of the same value,
  // for example 0xE9 becomes U+00E9.
  if (length <= 0) {
    std::wstring latin(bytes.size(), L'\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
      latin[k] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[k]));
    return latin;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromSystem(std::wstring_view wide) {
  // One UTF-16 unit yields at most three UTF-8 bytes, so this limit keeps the output length within
  // an int.
  if (wide.empty() || wide.size() > INT_MAX / 3) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace singrove::win32
