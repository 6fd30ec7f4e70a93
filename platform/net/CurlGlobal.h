#pragma once

namespace singrove::net {

// libcurl's global set-up, made once for the whole program on first use and undone when the
// program ends; true when libcurl is ready. Every use of libcurl in the program goes after it.
bool CurlReady();

// True when libcurl is ready and speaks HTTP.
bool CurlSpeaksHttp();

}  // namespace singrove::net
