#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/DurableFile.h"

namespace singrove::archive {

// The index of an archive folder: DIR/singrove-archive.jsonl, JSON Lines, one object per line.
// A later line for the same share id supersedes the earlier ones.
inline constexpr std::string_view kIndexFileName = "singrove-archive.jsonl";

// How a recording last ended.
enum class EntryStatus { kSaved, kFailed, kGone };

// "saved", "failed", "gone".
std::string_view StatusName(EntryStatus status);

// One line of the index. Texts are UTF-8.
struct IndexEntry {
  std::string uid;
  std::string shareId;
  std::string songPage;  // the song page's address
  std::string title;     // as the list record gives it
  std::int64_t comments = 0;
  std::int64_t plays = 0;
  std::string file;         // the file's name in the folder
  std::uint64_t bytes = 0;  // the file's size
  std::string sha256;       // of the file, hex; "" when there is no file
  EntryStatus status = EntryStatus::kFailed;
  std::string reason;  // why it failed, "untagged" for a saved file left without tags, or ""
  std::string at;      // when it ended, UTC, ISO 8601 ("2026-12-12T15:20:00Z")
  // Of an unfinished download: the ETag or Last-Modified date of the audio its partial file holds
  // the start of, so that a resume asks for the rest of that same audio (If-Range). The line
  // carries it only when it is known.
  std::string validator;
  // Learnt once the file is in the folder; every later line carries them. A line of an older
  // index has none of them.
  // The recording's playing time read from the audio file, whole seconds; -1: not readable. Its
  // key in the index line is "seconds".
  std::optional<std::int64_t> playingSeconds{};
  std::optional<std::int64_t> track{};  // its place counted from the oldest listed, from 1
  std::string firstSaved{};             // when its file was first saved, UTC, ISO 8601
};

// Gives entry the durations, track number and first-saved date of earlier that it lacks.
void CarryForward(const IndexEntry& earlier, IndexEntry& entry);

// The latest entry of each share id, in order of first line, as the index's lines give them one
// after another (each with what its earlier lines learnt, CarryForward; a saved recording without a
// first-saved date has that of its first saved line).
class LatestEntries {
 public:
  LatestEntries() = default;
  // Starts from entries that are already one a share id, in order of first line (ReadIndex).
  explicit LatestEntries(std::vector<IndexEntry> entries);

  // Takes the entry of the next line.
  void Add(IndexEntry line);
  const std::vector<IndexEntry>& Entries() const { return entries_; }
  std::vector<IndexEntry> Take() && { return std::move(entries_); }

 private:
  std::vector<IndexEntry> entries_;
  std::unordered_map<std::string, std::size_t> positions_;  // in entries_, by share id
};

// What an index file holds.
struct IndexContents {
  // The latest line of each share id, in order of first line, with what its earlier lines learnt
  // (CarryForward); a saved recording without a first-saved date has that of its first saved line.
  std::vector<IndexEntry> entries;
  std::size_t unreadLines = 0;  // lines that are no entry (a torn last line after a power cut)
};

// Reads the index file; an absent file is an empty index.
IndexContents ReadIndex(const std::filesystem::path& file);

// One entry as its line, without the line end.
std::string IndexLine(const IndexEntry& entry);

// The time now, UTC, ISO 8601 to the second.
std::string UtcNow();

// Appends entries to an index file, their lines written and flushed to the disk before Append
// returns. A torn last line left by an earlier run stays on its own line, which readers skip.
class IndexWriter {
 public:
  IndexWriter() = default;
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // Opens (creates) the file for appending; false when it cannot.
  bool Open(const std::filesystem::path& file);
  // Appends the entry's line; false when it could not be written whole and flushed.
  bool Append(const IndexEntry& entry) { return Append(std::span<const IndexEntry>(&entry, 1)); }
  // Appends the entries' lines in one write and flushes them to the disk at once; false when they
  // could not be written whole and flushed.
  bool Append(std::span<const IndexEntry> entries);

 private:
  DurableFile file_;
};

}  // namespace singrove::archive
