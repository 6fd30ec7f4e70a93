/*
 * Copies the optional duration, track number and first-saved date out of index entries, dropping
 * out-of-range values, either for one entry or for a whole index file keyed by share id.
 */
#include "catalogue/IndexExtras.h"

namespace singrove::catalogue {

IndexExtras ExtrasOf(const archive::IndexEntry& entry) {
  IndexExtras extras;
  extras.firstSaved = entry.firstSaved;
  if (entry.playingSeconds && *entry.playingSeconds >= 0)
    extras.playingSeconds = entry.playingSeconds;
  // A track of zero or less is dropped, so the entry stays without a track number.
  if (entry.track && *entry.track > 0) extras.track = entry.track;
  return extras;
}

std::map<std::string, IndexExtras> ReadIndexExtras(const std::filesystem::path& indexFile) {
  std::map<std::string, IndexExtras> extras;
  for (const archive::IndexEntry& entry : archive::ReadIndex(indexFile).entries) {
    // emplace never overwrites, so a share id met again keeps its first entry's extras.
    extras.emplace(entry.shareId, ExtrasOf(entry));
  }
  return extras;
}

}  // namespace singrove::catalogue
