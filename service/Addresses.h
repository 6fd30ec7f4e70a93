#pragma once

#include <string_view>

#include "text/Text.h"

namespace singrove {

// The service's pages on its web host, plain HTTP. The user id, the page number and the share id
// are put in as they stand, without escaping.

// The address of a path on the service's web host: "http://" + host + pathAndQuery. The host is
// the one the build names (SINGROVE_HOST) unless a test has pointed the program elsewhere.
Text ServiceAddress(std::string_view pathAndQuery);

// For tests only: the host (with an optional port) that ServiceAddress uses from now on; "" goes
// back to the build's host.
void SetServiceHostForTests(std::string_view host);

// The number of recordings a list page holds.
inline constexpr int kItemsPerListPage = 15;

// True when userId holds only what a person can type into the user id box: the digits 0-9 and
// '-' (an empty box too). Such an id goes into the addresses below as it stands.
bool IsTypableUserId(std::string_view userId);

// The profile page of a user: ".../personal?uid=" + userId.
Text ProfilePageAddress(std::string_view userId);

// List page `page` (counted from 1: "start" is a page number, not an offset) of a user's
// recordings, fifteen a page.
Text ListPageAddress(int page, std::string_view userId);

// The song page address up to and including "/play?s=": a share id after it makes the address.
Text SongPagePrefix();

// The song page of a share id.
Text SongPageAddress(std::string_view shareId);

}  // namespace singrove
