#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "catalogue/Catalogue.h"

namespace singrove::test {

// One recording of a test archive folder.
struct FixtureRecording {
  std::string shareId;
  std::string title;
  std::string file;  // "" for none
  archive::EntryStatus status = archive::EntryStatus::kSaved;
  std::string reason{};
  std::optional<std::int64_t> playingSeconds{};
  std::optional<std::int64_t> track{};
  std::int64_t plays = 0;
  std::int64_t comments = 0;
};

// Titles that are markup, quotes and script, as a service may give them.
inline const std::vector<std::string> kHostileTitles = {
    "</script><img src=x onerror=alert(1)>",
    "\"><b>粗体</b>",
    "<!-- 注释 --><script>document.title='x'</script>",
};

// A test archive folder's catalogue input and the index entries it reads.
struct FixtureFolder {
  std::vector<archive::IndexEntry> entries{};
  catalogue::CatalogueInput input{};  // its entries are those above
};

// Writes each recording's index line (with the extras seconds, track and firstSaved) and, where it
// has a file, the demo service's tone audio under that name; gives the catalogue input.
FixtureFolder MakeArchiveFolder(const std::filesystem::path& folder,
                                const std::vector<FixtureRecording>& recordings,
                                std::string singer);

// A varied folder: plain, Chinese and hostile titles, a name beginning with "#", a failure, a
// recording gone from the service.
std::vector<FixtureRecording> VariedRecordings();

}  // namespace singrove::test
