#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/PartFile.h"
#include "platform/tags/Mp4Tags.h"

namespace singrove::archive {

// What a saved recording's tags say. Texts are UTF-8.
struct RecordingTags {
  std::string title;
  std::string singer;  // the artist and album artist; the album is "<singer> · Singrove"
  std::optional<std::int64_t> track{};
  std::string songPage{};  // the comment
};

// Writes the recording's tags into the MP4 file at path (TagLib).
TagOutcome TagRecording(const std::filesystem::path& path, const RecordingTags& tags);

// A download that came whole, to be put in place under its final name.
struct FileToFinish {
  std::shared_ptr<PartFile> part{};  // NAME.part, still open; null when closed before ...
  std::string sha256{};              // ... (unflushed), with this digest
  std::filesystem::path partial{};   // its path
  std::filesystem::path target{};    // NAME
  bool tags = false;                 // write the recording's tags into it
  RecordingTags recording{};
};

// What became of it.
struct FinishedFile {
  bool ok = false;
  std::string reason{};  // why it failed; "untagged" for a file left without tags
  std::string sha256{};  // of the file in place
  std::uint64_t bytes = 0;
  std::int64_t playingSeconds = -1;  // its playing time; -1 when the tag library cannot read it
};

// The largest download to tag that is finished in memory. With every disk worker at it (TagLib
// holds up to three copies), that stays a few MiB.
constexpr std::uint64_t kTagInMemoryUpTo = std::uint64_t{1} << 20;

// Closes the partial file (unless closed before), tags it when asked, flushes it to the disk and
// renames it to its final name: a file under that name is whole even after a power cut. The digest
// is the one taken as the bytes arrived, or the tagged file's. On failure the partial file stays
// for the next attempt, except one that the tag library may have changed. A download to tag of up
// to inMemoryUpTo bytes is read once, tagged and digested in memory and written back.
FinishedFile FinishFile(const FileToFinish& file, std::uint64_t inMemoryUpTo = kTagInMemoryUpTo);
// Finishes several downloads as FinishFile does each, what became of each in their order: all are
// tagged first, then their bytes are sent to the disk together and each is flushed, then all are
// renamed. The disk takes a group in far fewer trips than one file after another.
std::vector<FinishedFile> FinishFiles(std::span<const FileToFinish> files,
                                      std::uint64_t inMemoryUpTo = kTagInMemoryUpTo);

// What became of a file saved before and asked to take its tags again.
struct RetaggedFile {
  TagOutcome outcome = TagOutcome::kFailed;  // but kTagged: the file is as it was
  std::string sha256{};                      // of the retagged file
  std::uint64_t bytes = 0;
};

// Writes the recording's tags anew into the file at path on a copy, PATH.retag, flushed to the
// disk and renamed over it: the file is never half tagged, and a file that TagLib cannot read
// stays byte for byte.
RetaggedFile RetagFile(const std::filesystem::path& path, const RecordingTags& tags);

}  // namespace singrove::archive
