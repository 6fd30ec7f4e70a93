#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace singrove::test {

// A path from UTF-8 text, and the UTF-8 text of a path, on every system: a path made from a
// plain string reads it in the system's narrow code page, which on Windows is not UTF-8.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace singrove::test
