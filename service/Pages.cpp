/*
 * Reads the service's pages by fixed markers. It turns response bytes into page text, strips line
 * breaks, and pulls the profile title, works count, song title and play address out from between
 * marker pairs.
 */
#include "service/Pages.h"

#include <cstring>

#include "fetch/CharsetStep.h"
#include "service/Addresses.h"
#include "service/Markers.h"
#include "text/Gbk.h"
#include "text/Markers.h"
#include "text/Primitives.h"

namespace singrove {

const MarkerPair& WorksCountMarkers() {
  // Made once. The pair's left view points into this static GBK text, so it stays valid for the
  // life of the program.
  static const Text kLeft = Gbk("id=\"ugc\">作品 ");
  static const MarkerPair kMarkers{kLeft, "<"};
  return kMarkers;
}

Text PageWithoutBreaks(std::string_view page) {
  return ReplaceMany(page, "\r\n", "", {.find2 = "\t", .replacement2 = ""});
}

Text PageTextOf(const Bytes& responseBytes) {
  Text text;
  if (!responseBytes.empty()) {
    const auto* begin = reinterpret_cast<const char*>(responseBytes.data());
    // The text stops at the first NUL byte, if there is one, while the full bytes still go to the
    // charset step.
    const void* nul = std::memchr(begin, 0, responseBytes.size());
    text.assign(begin, nul ? static_cast<const char*>(nul) - begin : responseBytes.size());
  }
  return ApplyDeclaredCharset(std::move(text), responseBytes);
}

Text ReadProfileTitle(std::string_view page) {
  return ExtractBetween(page, kProfileTitleMarkers.left, kProfileTitleMarkers.right);
}

int ReadWorksCount(std::string_view page) {
  const MarkerPair& markers = WorksCountMarkers();
  return ParseInteger(ExtractBetween(page, markers.left, markers.right));
}

int ListPageCount(int worksCount) {
  if (worksCount <= 0) return 0;
  // Rounds up, so 30 works give 2 pages and 31 give 3.
  return worksCount / kItemsPerListPage + (worksCount % kItemsPerListPage != 0 ? 1 : 0);
}

Text ReadSongTitle(std::string_view page) {
  return ExtractBetween(page, kSongTitleMarkers.left, kSongTitleMarkers.right);
}

Text ReadPlayUrl(std::string_view page) {
  return ExtractBetween(page, kPlayUrlMarkers.left, kPlayUrlMarkers.right);
}

}  // namespace singrove
