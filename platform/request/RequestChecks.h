#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/HeaderNames.h"

namespace singrove {

// The checks and the header list that every backend of the request object shares.

// A token of HTTP: the characters a method or a header name may hold.
inline bool IsToken(std::string_view text) {
  constexpr std::string_view kSigns = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::ranges::all_of(text, [kSigns](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSigns.find(c) != std::string_view::npos;
  });
}

// True when the text would break a header line or a C string.
inline bool BreaksLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// Puts a header into the opened request's list, replacing one of the same name (letter case does
// not count); false, changing nothing, for a name that is no token or a value that breaks a line.
inline bool PutRequestHeader(RequestHeaders& headers, std::string_view name,
                             std::string_view value) {
  if (!IsToken(name) || BreaksLine(value)) return false;
  const auto same = std::ranges::find_if(
      headers, [name](const auto& header) { return SameHeaderName(header.first, name); });
  if (same != headers.end()) {
    same->second = value;
  } else {
    headers.emplace_back(name, value);
  }
  return true;
}

}  // namespace singrove
