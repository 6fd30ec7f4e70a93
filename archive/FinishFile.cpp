#include "archive/FinishFile.h"

#include <system_error>

#include "archive/ArchiveFolder.h"
#include "platform/digest/Sha256.h"
#include "platform/files/DurableFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"
#include "platform/tags/Mp4Tags.h"

namespace singrove::archive {
namespace {

constexpr std::string_view kUntagged = "untagged";
constexpr std::string_view kAlbumAfterSinger = " · Singrove";
constexpr std::string_view kRetagExtension = ".retag";

FinishedFile Failure(std::string reason) {
  return {.ok = false, .reason = std::move(reason)};
}

}  // namespace

TagOutcome TagRecording(const std::filesystem::path& path, const RecordingTags& tags) {
  const std::string album = tags.singer + std::string(kAlbumAfterSinger);
  return WriteMp4Tags(path, {.title = tags.title,
                             .artist = tags.singer,
                             .album = album,
                             .track = tags.track,
                             .comment = tags.songPage});
}

FinishedFile FinishFile(const FileToFinish& file) {
  FinishedFile finished;
  // A file about to take tags is flushed once, after them.
  finished.sha256 = file.part ? file.part->Close(!file.tags) : file.sha256;
  if (finished.sha256.empty() || (!file.part && !file.tags && !FlushFileToDisk(file.partial))) {
    return Failure("the file '" + Utf8OfPath(file.partial.filename()) +
                   "' cannot be written whole");
  }
  if (file.tags) {
    switch (TagRecording(file.partial, file.recording)) {
      case TagOutcome::kTagged:
        finished.sha256 = FileSha256(file.partial).value_or("");
        if (finished.sha256.empty()) return Failure("the tagged file cannot be read back");
        break;
      case TagOutcome::kNotMp4:
        finished.reason = kUntagged;
        break;
      case TagOutcome::kFailed: {
        // What TagLib left of the file is not what came: it is fetched again next time.
        std::error_code ignored;
        std::filesystem::remove(SystemPath(file.partial), ignored);
        return Failure("the tags could not be written");
      }
    }
    if (!FlushFileToDisk(file.partial)) {
      return Failure("the file '" + Utf8OfPath(file.partial.filename()) +
                     "' cannot be written whole");
    }
  }
  const bool moved = MoveIntoPlace(file.partial, file.target);
  const std::optional<std::uint64_t> size = RegularFileSize(file.target);
  if (!moved || !size) {
    return Failure("the file '" + Utf8OfPath(file.target.filename()) + "' cannot be put in place");
  }
  finished.ok = true;
  finished.bytes = *size;
  finished.playingSeconds = Mp4Seconds(file.target).value_or(-1);
  return finished;
}

RetaggedFile RetagFile(const std::filesystem::path& path, const RecordingTags& tags) {
  RetaggedFile retagged;
  std::filesystem::path copy = path;
  copy += PathOfUtf8(kRetagExtension);
  std::error_code error;
  std::filesystem::copy_file(SystemPath(path), SystemPath(copy),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return retagged;
  retagged.outcome = TagRecording(copy, tags);
  if (retagged.outcome == TagOutcome::kTagged &&
      !(FlushFileToDisk(copy) && MoveIntoPlace(copy, path))) {
    retagged.outcome = TagOutcome::kFailed;
  }
  if (retagged.outcome != TagOutcome::kTagged) {
    std::filesystem::remove(SystemPath(copy), error);
    return retagged;
  }
  retagged.sha256 = FileSha256(path).value_or("");
  retagged.bytes = RegularFileSize(path).value_or(0);
  return retagged;
}

}  // namespace singrove::archive
