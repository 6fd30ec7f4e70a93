#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "archive/ArchiveIndex.h"

namespace singrove::catalogue {

// What an index line may carry besides the fields of archive::IndexEntry: the duration, the track
// number and when the recording was first saved. Older lines carry none of them.
struct IndexExtras {
  std::optional<std::int64_t> playingSeconds;  // the playing time read from the file, whole seconds
  std::optional<std::int64_t> track;           // its place counted from the oldest listed
  std::string firstSaved;                      // UTC, ISO 8601; "" when not known
};

// The extras an entry of the index carries (a duration of -1, unreadable, is none).
IndexExtras ExtrasOf(const archive::IndexEntry& entry);

// The extras of each share id in an index file: of each key, the value of the latest line that
// has it (archive::ReadIndex). An absent file, and lines that are no entry, give nothing.
std::map<std::string, IndexExtras> ReadIndexExtras(const std::filesystem::path& indexFile);

}  // namespace singrove::catalogue
