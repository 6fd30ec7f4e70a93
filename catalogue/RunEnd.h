#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveItem.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Counts.h"

namespace singrove::catalogue {

// An archive run that ended, as its front end knows it. Texts are UTF-8.
struct RunEnd {
  std::filesystem::path folder{};
  std::string uid{};
  std::string profileTitle{};                     // "" when the profile page was not read
  std::span<const archive::ArchiveItem> items{};  // every recording of the run, listed ones first
  bool listingWhole = false;                      // every list page was read
  // The index's entries as the run left them in its file (ArchiveRun::IndexEntries); null: read
  // from the folder.
  const std::vector<archive::IndexEntry>* entries = nullptr;
  // The folder's counts as ReadCounts gave them while the run held the lock (ReadCountsAside),
  // taken by LeaveCatalogue; null: read from the folder.
  CountsBySong* counts = nullptr;
};

// What LeaveCatalogue did.
struct RunCatalogue {
  bool countsFailed = false;
  CatalogueResult files{};
  bool Succeeded() const { return !countsFailed && files.Succeeded(); }
};

// Leaves in the run's folder what people read and play: the counts of the listed recordings
// (after a whole listing), then the page and the playlists; those that would stay as they are
// are left untouched. The page's last-archived time is when the folder's index or counts last
// changed, so that a run that changed nothing leaves the page as it was. Call it at the end of
// every run, while the folder's lock is still held.
RunCatalogue LeaveCatalogue(const RunEnd& end);

}  // namespace singrove::catalogue
