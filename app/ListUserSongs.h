#pragma once

#include <functional>

#include "text/Text.h"

namespace singrove {

// Handler of "查询": lists every recording of the user in 编辑框2 into the grid, one list page of
// fifteen after another, with the progress, the total and the profile title in the caption.
// A stop request (the window closed) ends it before the next request.
void ListUserSongs();

// A page that a listing could not fetch: a fetch error, no answer, or an error status.
struct ListingPageFailure {
  int pageNumber = 0;  // 0 for the profile page, else the number of the list page
  Text address;
  Text statusText;  // the fetch's status: a numbered error text ("711 ...") or the status line
};

// Calls observer for each page that a listing could not fetch; the window shows nothing of it, the
// command line reports it. An empty function stops the observing.
void ObserveListingPageFailures(std::function<void(const ListingPageFailure&)> observer);

}  // namespace singrove
