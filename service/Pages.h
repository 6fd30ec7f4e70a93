#pragma once

#include <string_view>

#include "text/Text.h"

namespace singrove {

// Readings of the service's pages that the window's flows and the archive share.

// The page with every "\r\n" pair and every tab removed; a lone CR or LF stays. Pages are read
// by their markers only in this form.
Text PageWithoutBreaks(std::string_view page);

// The text of a page from the bytes of its response, as the page fetcher gives it: the bytes up
// to the first NUL, converted to GBK when the page declares another character set.
Text PageTextOf(const Bytes& responseBytes);

// The profile page's title, the first match only; "" when it has none.
Text ReadProfileTitle(std::string_view page);
// The number of works the profile page announces; 0 when it announces none.
int ReadWorksCount(std::string_view page);
// The number of list pages for a works count: the smallest whole number not below count / 15;
// 0 for a count of 0 or below.
int ListPageCount(int worksCount);

// The song page's title: every byte between "<title>" and "- Singrove", not trimmed.
Text ReadSongTitle(std::string_view page);
// The song page's play address, the audio's address; "" when the page names none.
Text ReadPlayUrl(std::string_view page);

}  // namespace singrove
