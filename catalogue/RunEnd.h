#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveItem.h"
#include "catalogue/Catalogue.h"

namespace singrove::catalogue {

// An archive run that ended, as its front end knows it. Texts are UTF-8.
struct RunEnd {
  std::filesystem::path folder{};
  std::string uid{};
  std::string profileTitle{};                 // "" when the profile page was not read
  std::vector<archive::ArchiveItem> items{};  // every recording of the run, listed ones first
  bool listingWhole = false;                  // every list page was read
};

// What LeaveCatalogue did.
struct RunCatalogue {
  bool countsFailed = false;
  CatalogueResult files{};
  bool Succeeded() const { return !countsFailed && files.Succeeded(); }
};

// Leaves in the run's folder what people read and play: the counts of the listed recordings
// (after a whole listing), then the page and the playlists. Call it at the end of every run,
// while the folder's lock is still held.
RunCatalogue LeaveCatalogue(const RunEnd& end);

}  // namespace singrove::catalogue
