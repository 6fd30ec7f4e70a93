/*
 * Checks a URL by having libcurl's URL API parse it, then reading back its scheme and host.
 */
#include "platform/net/WebAddress.h"

#include <curl/curl.h>

#include <string>

#include "platform/net/CurlGlobal.h"
#include "platform/net/CurlHandles.h"

namespace singrove::net {
namespace {

// libcurl's text, freed when it goes.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

}  // namespace

bool IsWebAddress(std::string_view url) {
  // The view is built with length 3 so that NUL is among the searched characters.
  if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  if (!CurlReady()) return false;
  const CurlUrl parsed(curl_url());
  if (!parsed) return false;
  if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return false;
  CurlText scheme, host;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) return false;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) return false;
  const std::string_view name(scheme.text);
  // A parsed URL with an empty host is refused.
  return (name == "http" || name == "https") && *host.text != '\0';
}

}  // namespace singrove::net
