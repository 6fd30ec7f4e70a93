#pragma once

#include <string_view>

#include "platform/net/Transfer.h"

namespace singrove::archive {

// The archive's requests go out as the window's do; only the session they share is its own.

// A page (profile, list or song page) as the page fetcher asks for it: GET with its six default
// header lines, every wait 30 s, redirections followed, no proxy, no cookies.
net::TransferRequest PageRequest(std::string_view url);

// An audio file as the single save asks for it: GET with the request object's five default header
// lines (Referer naming the address), every wait 15 s, certificate errors ignored.
net::TransferRequest AudioRequest(std::string_view url);

}  // namespace singrove::archive
