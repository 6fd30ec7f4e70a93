/*
 * Builds the service's page addresses by joining the host, a fixed path and the caller's values
 * without escaping. Every address goes through ServiceAddress, so a test host set here applies to
 * all of them.
 */
#include "service/Addresses.h"

#include "text/Primitives.h"

namespace singrove {
namespace {

Text& HostForTests() {
  // A function-local static, made on first use and empty until a test sets it.
  static Text host;
  return host;
}

}  // namespace

Text ServiceAddress(std::string_view pathAndQuery) {
  static const Text kBuildHost = SINGROVE_HOST;
  const Text& host = HostForTests().empty() ? kBuildHost : HostForTests();
  Text address = "http://" + host;
  address += pathAndQuery;
  return address;
}

void SetServiceHostForTests(std::string_view host) {
  HostForTests() = Text(host);
}

bool IsTypableUserId(std::string_view userId) {
  return userId.find_first_not_of("0123456789-") == std::string_view::npos;
}

Text ProfilePageAddress(std::string_view userId) {
  Text path = "/personal?uid=";
  path += userId;
  return ServiceAddress(path);
}

Text ListPageAddress(int page, std::string_view userId) {
  // FormatAsText turns both numbers into text, so page 2 gives start=2&num=15&share_uid= followed
  // by the id.
  Text path = "/cgi/fcgi-bin/sgr_ugc_get_homepage?type=get_ugc&start=" + FormatAsText(page) +
              "&num=" + FormatAsText(kItemsPerListPage) + "&share_uid=";
  path += userId;
  return ServiceAddress(path);
}

Text SongPagePrefix() {
  return ServiceAddress("/play?s=");
}

Text SongPageAddress(std::string_view shareId) {
  Text address = SongPagePrefix();
  address += shareId;
  return address;
}

}  // namespace singrove
