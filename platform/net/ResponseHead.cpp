/*
 * Header walks headerLines one CR LF line at a time and returns the trimmed value of the first
 * line whose name matches, by SameHeaderName.
 */
#include <string_view>

#include "platform/net/HeaderNames.h"
#include "platform/net/Transfer.h"

namespace singrove::net {

std::optional<std::string> ResponseHead::Header(std::string_view name) const {
  std::string_view lines = headerLines;
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    const std::string_view line = lines.substr(0, end);
    // A last line without CR LF is consumed whole, so the loop ends.
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !SameHeaderName(line.substr(0, colon), name)) continue;
    std::string_view value = line.substr(colon + 1);
    const std::size_t first = value.find_first_not_of(" \t");
    // A value of only spaces and tabs yields an empty string, not nothing.
    if (first == std::string_view::npos) return std::string();
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace singrove::net
