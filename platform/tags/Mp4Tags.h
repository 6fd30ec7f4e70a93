#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace singrove {

// What becomes of a file asked to take tags.
enum class TagOutcome {
  kTagged,  // the tags were written
  kNotMp4,  // the file is no MP4 file the tag library can read: not one byte of it was changed
  kFailed,  // the file could not be opened or the tags could not be saved (it may be changed)
};

// The tags a saved recording takes. Texts are UTF-8; an empty text or no track number leaves that
// tag as the file has it.
struct Mp4TagSet {
  std::string_view title{};
  std::string_view artist{};  // also the album artist
  std::string_view album{};
  std::optional<std::int64_t> track{};
  std::string_view comment{};
};

// Writes the tags into the MP4 (.m4a) file at path, with TagLib.
TagOutcome WriteMp4Tags(const std::filesystem::path& path, const Mp4TagSet& tags);

// What tagging an MP4 file held in memory did, and its playing time from the same reading.
struct TaggedBytes {
  TagOutcome outcome = TagOutcome::kFailed;
  std::optional<std::int64_t> playingSeconds{};  // as Mp4Seconds tells it
};

// Writes the tags into the MP4 file whose bytes are held in bytes, with TagLib, in one reading that
// also tells its playing time. The bytes change only when the outcome is kTagged.
TaggedBytes TagMp4Bytes(std::string& bytes, const Mp4TagSet& tags);

// The playing time of the MP4 file at path in whole seconds (rounded), from its audio properties;
// nothing when TagLib cannot read it.
std::optional<std::int64_t> Mp4Seconds(const std::filesystem::path& path);

}  // namespace singrove
