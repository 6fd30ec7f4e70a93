#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace singrove::net::winhttp {

// An address split as WinHTTP takes it.
struct WebTarget {
  std::wstring host;
  unsigned short port = 0;
  std::wstring object;  // the path and query, from "/"; the fragment stays with the client
  bool secure = false;
};

// The parts of an http or https address (see IsWebAddress); nothing for any other.
std::optional<WebTarget> CrackWebAddress(std::string_view url);

}  // namespace singrove::net::winhttp
