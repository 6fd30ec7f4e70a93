/*
 * Writes tags into MP4 files, on disk or held in memory, and reads their playing time, all through
 * TagLib. Each public call first silences TagLib's debug messages, then opens the file and tells
 * an unopenable file (kFailed) apart from one TagLib cannot read as MP4 (kNotMp4). SetTags is the
 * one place that maps the tag set onto MP4 items, and SecondsOf the one place that turns the audio
 * properties into whole seconds.
 */
#include "platform/tags/Mp4Tags.h"

#include <mp4file.h>
#include <mp4tag.h>
#include <tbytevectorstream.h>
#include <tdebuglistener.h>
#include <tstring.h>

#include <string>

#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

// TagLib reports what it finds odd in a file on standard error; a file that is no MP4 is an
// expected answer here, not something to print.
class QuietListener final : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

// The listener is static because TagLib keeps only the pointer; setting it again on every call
// does no harm.
void Quiet() {
  static QuietListener quiet;
  TagLib::setDebugListener(&quiet);
}

TagLib::String Utf8(std::string_view text) {
  return TagLib::String(std::string(text), TagLib::String::UTF8);
}

// An empty text skips the call, so the item already in the file stays as it is.
void SetText(TagLib::MP4::Tag& tag, const char* key, std::string_view text) {
  if (!text.empty()) tag.setItem(key, TagLib::StringList(Utf8(text)));
}

void SetTags(TagLib::MP4::Tag& tag, const Mp4TagSet& tags) {
  SetText(tag, "\251nam", tags.title);
  SetText(tag, "\251ART", tags.artist);
  // The artist is written under two keys, the second being the album artist.
  SetText(tag, "aART", tags.artist);
  SetText(tag, "\251alb", tags.album);
  SetText(tag, "\251cmt", tags.comment);
  // The number must be from 1 to 65535 to fit the 16-bit track field; the total is left at 0.
  if (tags.track && *tags.track > 0 && *tags.track <= 0xFFFF) {
    tag.setItem("trkn", TagLib::MP4::Item(static_cast<int>(*tags.track), 0));
  }
}

std::optional<std::int64_t> SecondsOf(TagLib::MP4::File& file) {
  if (!file.isValid() || file.audioProperties() == nullptr) return std::nullopt;
  const int milliseconds = file.audioProperties()->lengthInMilliseconds();
  if (milliseconds <= 0) return std::nullopt;
  // Rounds to the nearest second: 2499 ms gives 2, 2500 ms gives 3. A length of 0 or less gives
  // nothing.
  return (static_cast<std::int64_t>(milliseconds) + 500) / 1000;
}

}  // namespace

TagOutcome WriteMp4Tags(const std::filesystem::path& path, const Mp4TagSet& tags) {
  Quiet();
  std::error_code error;
  // On Windows TagLib opens a wide name (its FileName from wchar_t), which takes the long form.
  const std::filesystem::path at = SystemPath(path);
  if (!std::filesystem::is_regular_file(at, error)) return TagOutcome::kFailed;
  // The false skips reading audio properties, since only the tags are needed here.
  TagLib::MP4::File file(at.c_str(), false);
  if (!file.isOpen()) return TagOutcome::kFailed;
  if (!file.isValid() || file.tag() == nullptr) return TagOutcome::kNotMp4;
  SetTags(*file.tag(), tags);
  return file.save() ? TagOutcome::kTagged : TagOutcome::kFailed;
}

TaggedBytes TagMp4Bytes(std::string& bytes, const Mp4TagSet& tags) {
  Quiet();
  TagLib::ByteVectorStream stream(
      TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size())));
  TagLib::MP4::File file(&stream, true, TagLib::AudioProperties::Accurate);
  if (!file.isValid() || file.tag() == nullptr) return {.outcome = TagOutcome::kNotMp4};
  TaggedBytes tagged{.playingSeconds = SecondsOf(file)};
  SetTags(*file.tag(), tags);
  // On a failed save the outcome stays kFailed, the playing time is still returned, and bytes
  // keeps its old content.
  if (!file.save()) return tagged;
  // The stream held a copy of the input, and save wrote into that copy, so it is copied back only
  // now.
  const TagLib::ByteVector& saved = *stream.data();
  bytes.assign(saved.data(), saved.size());
  tagged.outcome = TagOutcome::kTagged;
  return tagged;
}

std::optional<std::int64_t> Mp4Seconds(const std::filesystem::path& path) {
  Quiet();
  const std::filesystem::path at = SystemPath(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(at, error)) return std::nullopt;
  TagLib::MP4::File file(at.c_str(), true, TagLib::AudioProperties::Accurate);
  return SecondsOf(file);
}

}  // namespace singrove
