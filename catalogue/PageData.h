#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Counts.h"

namespace singrove::catalogue {

// One recording as the page and the playlists show it. Texts are UTF-8.
struct PageRecording {
  std::string shareId{};
  std::string title{};
  std::string file{};  // its name in the folder
  std::string href{};  // the file's name percent-encoded: an address relative to the page
  bool fileHere = false;
  std::optional<std::int64_t> playingSeconds{};  // read from the file, whole seconds
  std::int64_t comments = 0;
  std::int64_t plays = 0;
  std::int64_t playsAdded = 0;  // since its first counts
  std::uint64_t bytes = 0;      // of its file in the folder, 0 when none is there
  std::string firstSaved{};
  archive::EntryStatus status = archive::EntryStatus::kSaved;
  std::string reason{};
};

// The whole page's data.
struct PageData {
  std::string singer{};  // the uid when the name is not known
  std::string uid{};
  std::string lastArchived{};
  std::vector<PageRecording> recordings{};  // in the listing's order, those gone from it last
  std::size_t kept = 0;                     // recordings whose file is in the folder
  std::uint64_t totalBytes = 0;
  std::int64_t totalSeconds = 0;  // of those kept whose duration is known
};

// Puts the index's entries, with their extras (ExtrasOf) and counts, in the order the page and
// playlists show.
PageData GatherPageData(const CatalogueInput& input, const CountsBySong& counts);

// The data as JSON that may stand inside a <script> element: every "<" is written "\u003c".
std::string PageDataJson(const PageData& data);

// UTF-8 bytes as a relative address: every byte but letters, digits and "-._~" as %XX.
std::string PercentEncoded(std::string_view utf8);

}  // namespace singrove::catalogue
