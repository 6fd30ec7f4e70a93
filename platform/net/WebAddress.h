#pragma once

#include <string_view>

namespace singrove::net {

// True when url is an absolute http or https address that the engine takes: libcurl parses it,
// its scheme is http or https (any case), it names a host, and it holds no CR, LF or NUL.
// The engine's one address check; callers with stricter rules of their own add them on top.
bool IsWebAddress(std::string_view url);

}  // namespace singrove::net
