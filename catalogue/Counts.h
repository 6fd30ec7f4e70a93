#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace singrove::catalogue {

// The counts over time of an archive folder: DIR/singrove-counts.jsonl, JSON Lines, one line per
// run that read the listing whole and saw counts change: {"at":UTC,"counts":[{"shareId","comments",
// "plays"}, ...]} with the recordings whose counts changed since their last line.
inline constexpr std::string_view kCountsFileName = "singrove-counts.jsonl";

// A recording's counts as a listing gave them.
struct RecordingCounts {
  std::string shareId;
  std::int64_t comments = 0;
  std::int64_t plays = 0;
};

// The first and the latest counts recorded for one recording.
struct CountsSpan {
  RecordingCounts first;
  RecordingCounts latest;
};

// The first and the latest counts of recordings, by share id.
using CountsBySong = std::unordered_map<std::string, CountsSpan>;

// The counts file's contents by share id. Lines that are no such object (a torn last line) are
// skipped.
CountsBySong ReadCounts(const std::filesystem::path& countsFile);
// ReadCounts on a thread of its own, so that a run holding the folder's lock has them read while
// it lists (read at once on this thread when no thread can be started).
std::future<CountsBySong> ReadCountsAside(const std::filesystem::path& countsFile);

enum class CountsAppend { kAppended, kNothingChanged, kFailed };

// Appends one line at `at` (UTC, ISO 8601) to DIR/singrove-counts.jsonl with each listed recording
// whose comments or plays differ from its latest line (all of them in a new file), written and
// flushed to the disk; nothing when none changed. Call it only after a run that read the whole
// listing. A torn last line left by an earlier run stays on its own line.
CountsAppend AppendCounts(const std::filesystem::path& folder,
                          const std::vector<RecordingCounts>& listed, const std::string& at);
// The same, with the file's contents as ReadCounts gave them (known), so that it is not read
// again; once appended, known holds the new line's counts too.
CountsAppend AppendCounts(const std::filesystem::path& folder,
                          const std::vector<RecordingCounts>& listed, const std::string& at,
                          CountsBySong& known);

}  // namespace singrove::catalogue
