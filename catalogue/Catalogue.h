#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "catalogue/Counts.h"

namespace singrove::catalogue {

// The files a run leaves for people in an archive folder.
inline constexpr std::string_view kPageFileName = "index.html";
inline constexpr std::string_view kLatestPlaylistName = "最新.m3u8";

// What the catalogue of a folder is made of. Texts are UTF-8.
struct CatalogueInput {
  std::filesystem::path folder{};
  std::string uid{};
  std::string singer{};  // the singer's name; "" when not known (the uid stands in)
  // The index's entries, with their durations, track numbers and first-saved dates, as
  // archive::ReadIndex(folder / archive::kIndexFileName).entries gives them; held by the caller.
  std::span<const archive::IndexEntry> entries{};
  // The share ids in the order the service lists them (newest first), as far as this run read the
  // listing; entries not in it follow by track number, newest first, then in the index's order.
  std::vector<std::string> listing{};
  // The share ids this run saved (fetched). Empty: the latest playlist is left as it is.
  std::vector<std::string> savedByRun{};
  // Files of the folder, by name, that this run found whole or saved, with their sizes: the page
  // takes those sizes without looking at the files again.
  std::unordered_map<std::string, std::uint64_t> filesSeen{};
  std::string archivedAt{};  // when the folder was last archived, UTC, ISO 8601; "" for now
  // The counts file's contents (ReadCounts); nothing: read from the folder.
  std::optional<CountsBySong> counts{};
  // A file of ours that already holds the bytes it would get is left as it is: not written again,
  // not flushed, its modification time kept.
  bool keepUnchanged = false;
};

// What writing the catalogue did. Names are the files' names in the folder, UTF-8.
struct CatalogueResult {
  std::vector<std::string> written{};
  // Files of our names that this program did not make: left untouched, not written.
  std::vector<std::string> foreign{};
  // Files that could not be written; each one's previous version, if any, stays whole.
  std::vector<std::string> failed{};
  bool Succeeded() const { return failed.empty(); }
};

// Writes the folder's page (index.html), the playlist of every recording in the folder
// (<singer>.m3u8, or <uid>.m3u8) and, after a run that saved any, the playlist of what it saved
// (最新.m3u8). Each file goes to a temporary name, is flushed to the disk and renamed into place;
// a file of the same name that this program did not make is never replaced. Call it while holding
// the folder's lock, at the end of every run (also a stopped or failed one), after AppendCounts.
CatalogueResult WriteCatalogue(const CatalogueInput& input);

}  // namespace singrove::catalogue
