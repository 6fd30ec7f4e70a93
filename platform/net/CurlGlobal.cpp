/*
 * Sets libcurl up once per program through a function-local static. Its constructor calls
 * curl_global_init, and its destructor undoes that only if it succeeded. CurlSpeaksHttp looks for
 * "http" among the protocols the running libcurl lists.
 */
#include "platform/net/CurlGlobal.h"

#include <curl/curl.h>

#include <cstring>

namespace singrove::net {
namespace {

class CurlGlobal {
 public:
  CurlGlobal() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
  ~CurlGlobal() {
    if (ready_) curl_global_cleanup();
  }
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_;
};

}  // namespace

bool CurlReady() {
  // Built on the first call, even when calls race, and destroyed when the program exits.
  static const CurlGlobal global;
  return global.Ready();
}

bool CurlSpeaksHttp() {
  if (!CurlReady()) return false;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  for (const char* const* protocol = info->protocols; protocol && *protocol; ++protocol)
    if (std::strcmp(*protocol, "http") == 0) return true;
  return false;
}

}  // namespace singrove::net
