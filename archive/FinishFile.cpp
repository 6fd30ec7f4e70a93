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

Mp4TagSet TagSetOf(const RecordingTags& tags, const std::string& album) {
  return {.title = tags.title,
          .artist = tags.singer,
          .album = album,
          .track = tags.track,
          .comment = tags.songPage};
}

std::string AlbumOf(const RecordingTags& tags) {
  return tags.singer + std::string(kAlbumAfterSinger);
}

FinishedFile CannotWrite(const std::filesystem::path& path) {
  return Failure("the file '" + Utf8OfPath(path.filename()) + "' cannot be written whole");
}

// Tags the held bytes of the partial file, which is then flushed once and renamed.
FinishedFile FinishInMemory(const FileToFinish& file, PartFile& part, std::string bytes) {
  FinishedFile finished;
  const TaggedBytes tagged = TagMp4Bytes(bytes, TagSetOf(file.recording, AlbumOf(file.recording)));
  const bool written = tagged.outcome == TagOutcome::kNotMp4 ||
                       (tagged.outcome == TagOutcome::kTagged && part.Replace(bytes));
  finished.sha256 = part.Close(written);
  if (!written) {
    // The partial file holds neither what came nor the tagged file: it is fetched again next time.
    std::error_code ignored;
    std::filesystem::remove(SystemPath(file.partial), ignored);
    return tagged.outcome == TagOutcome::kFailed ? Failure("the tags could not be written")
                                                 : CannotWrite(file.partial);
  }
  if (finished.sha256.empty()) return CannotWrite(file.partial);
  if (!MoveIntoPlace(file.partial, file.target)) {
    return Failure("the file '" + Utf8OfPath(file.target.filename()) + "' cannot be put in place");
  }
  if (tagged.outcome == TagOutcome::kNotMp4) finished.reason = kUntagged;
  finished.ok = true;
  finished.bytes = bytes.size();
  finished.playingSeconds = tagged.playingSeconds.value_or(-1);
  return finished;
}

// The partial file to finish in memory: the open one, or one closed before (it waited for its
// track number) opened again; null when it is too large for that.
std::shared_ptr<PartFile> SmallPartial(const FileToFinish& file, std::uint64_t upTo) {
  if (file.part) return file.part->Held() <= upTo ? file.part : nullptr;
  const std::optional<std::uint64_t> size = RegularFileSize(file.partial);
  if (file.sha256.empty() || !size || *size > upTo) return nullptr;
  return PartFile::Open(file.partial);
}

// Finishes the download in memory; nothing when it is too large for that.
std::optional<FinishedFile> FinishSmall(const FileToFinish& file, std::uint64_t upTo) {
  const std::shared_ptr<PartFile> part = SmallPartial(file, upTo);
  std::optional<std::string> bytes = part ? part->ReadHeld(upTo) : std::nullopt;
  if (!bytes) return std::nullopt;
  return FinishInMemory(file, *part, std::move(*bytes));
}

}  // namespace

TagOutcome TagRecording(const std::filesystem::path& path, const RecordingTags& tags) {
  return WriteMp4Tags(path, TagSetOf(tags, AlbumOf(tags)));
}

FinishedFile FinishFile(const FileToFinish& file, std::uint64_t inMemoryUpTo) {
  if (file.tags) {
    if (std::optional<FinishedFile> small = FinishSmall(file, inMemoryUpTo)) {
      return *std::move(small);
    }
  }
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
