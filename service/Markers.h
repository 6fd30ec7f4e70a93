#pragma once

#include <string_view>

#include "text/Text.h"

namespace singrove {

// The literal markers that the service's pages are read by. Each value lies between its left and
// right marker; a page is searched after its "\r\n" pairs and tabs are gone (PageWithoutBreaks).
struct MarkerPair {
  std::string_view left;
  std::string_view right;
};

// Profile page, letter case exact: the page title, and the announced number of works, which
// follows "作品 " (see WorksCountMarkers, since its left marker is Chinese).
inline constexpr MarkerPair kProfileTitleMarkers{"<title>", "</title>"};
// The works count's markers in GBK: 'id="ugc">作品 ' (ending with a space) and "<".
const MarkerPair& WorksCountMarkers();

// List page, letter case ignored. "coment_count" is spelled with one m, as the service spells it.
inline constexpr MarkerPair kListTitleMarkers{"title\": \"", "\""};
inline constexpr MarkerPair kListShareIdMarkers{"shareid\": \"", "\""};
inline constexpr MarkerPair kListCommentsMarkers{"coment_count\": ", ","};
inline constexpr MarkerPair kListPlaysMarkers{"play_count\": ", ","};

// Song page, letter case exact. The title's right marker begins with a hyphen and a space; the
// play address's left marker has no space after the colon.
inline constexpr MarkerPair kSongTitleMarkers{"<title>", "- Singrove"};
inline constexpr MarkerPair kPlayUrlMarkers{"playurl\":\"", "\""};

}  // namespace singrove
