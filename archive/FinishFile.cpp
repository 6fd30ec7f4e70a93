#include "archive/FinishFile.h"

#include <system_error>

#include "archive/ArchiveFolder.h"
#include "platform/digest/Sha256.h"
#include "platform/files/DurableFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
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

// A download on its way to its final name. Its bytes are final; an open part file is still to be
// flushed (and closed) before the rename, so that several can be flushed together.
struct Finishing {
  std::optional<FinishedFile> failure{};  // it ends here
  std::shared_ptr<PartFile> unflushed{};
  FinishedFile finished{};  // the digest unless unflushed; the reason; the size and playing time
  bool measured = false;    // when known without reading the file again
  bool tagged = false;      // its bytes are no longer those that came
};

Finishing Failed(FinishedFile failure) {
  return {.failure = std::move(failure)};
}

// Tags the held bytes of the partial file, which then holds them, to be flushed and renamed.
Finishing TagInMemory(const FileToFinish& file, const std::shared_ptr<PartFile>& part,
                      std::string bytes) {
  const TaggedBytes tagged = TagMp4Bytes(bytes, TagSetOf(file.recording, AlbumOf(file.recording)));
  const bool written = tagged.outcome == TagOutcome::kNotMp4 ||
                       (tagged.outcome == TagOutcome::kTagged && part->Replace(bytes));
  if (!written) {
    // The partial file holds neither what came nor the tagged file: it is fetched again next time.
    part->Close(false);
    std::error_code ignored;
    std::filesystem::remove(SystemPath(file.partial), ignored);
    return Failed(tagged.outcome == TagOutcome::kFailed ? Failure("the tags could not be written")
                                                        : CannotWrite(file.partial));
  }
  return {.unflushed = part,
          .finished = {.reason = tagged.outcome == TagOutcome::kNotMp4 ? std::string(kUntagged)
                                                                       : std::string(),
                       .bytes = bytes.size(),
                       .playingSeconds = tagged.playingSeconds.value_or(-1)},
          .measured = true,
          .tagged = tagged.outcome == TagOutcome::kTagged};
}

// The partial file to finish in memory: the open one, or one closed before (it waited for its
// track number) opened again; null when it is too large for that.
std::shared_ptr<PartFile> SmallPartial(const FileToFinish& file, std::uint64_t upTo) {
  if (file.part) return file.part->Held() <= upTo ? file.part : nullptr;
  const std::optional<std::uint64_t> size = RegularFileSize(file.partial);
  if (file.sha256.empty() || !size || *size > upTo) return nullptr;
  return PartFile::Open(file.partial);
}

// Tags the download in memory; nothing when it is too large for that.
std::optional<Finishing> TagSmall(const FileToFinish& file, std::uint64_t upTo) {
  const std::shared_ptr<PartFile> part = SmallPartial(file, upTo);
  std::optional<std::string> bytes = part ? part->ReadHeld(upTo) : std::nullopt;
  if (!bytes) return std::nullopt;
  return TagInMemory(file, part, std::move(*bytes));
}

// Tags a download through its path (TagLib opens it), then flushes it.
Finishing TagThroughPath(const FileToFinish& file, std::string sha256) {
  Finishing finishing{.finished = {.sha256 = std::move(sha256)}};
  switch (TagRecording(file.partial, file.recording)) {
    case TagOutcome::kTagged:
      finishing.tagged = true;
      finishing.finished.sha256 = FileSha256(file.partial).value_or("");
      if (finishing.finished.sha256.empty()) {
        return Failed(Failure("the tagged file cannot be read back"));
      }
      break;
    case TagOutcome::kNotMp4:
      finishing.finished.reason = kUntagged;
      break;
    case TagOutcome::kFailed: {
      // What TagLib left of the file is not what came: it is fetched again next time.
      std::error_code ignored;
      std::filesystem::remove(SystemPath(file.partial), ignored);
      return Failed(Failure("the tags could not be written"));
    }
  }
  if (!FlushFileToDisk(file.partial)) return Failed(CannotWrite(file.partial));
  return finishing;
}

// Everything but the flush of an open part file and the rename.
Finishing Prepare(const FileToFinish& file, std::uint64_t inMemoryUpTo) {
  if (file.tags) {
    if (std::optional<Finishing> small = TagSmall(file, inMemoryUpTo)) return *std::move(small);
    // A file about to take tags is flushed once, after them.
    std::string sha256 = file.part ? file.part->Close(false) : file.sha256;
    if (sha256.empty()) return Failed(CannotWrite(file.partial));
    return TagThroughPath(file, std::move(sha256));
  }
  if (file.part) return {.unflushed = file.part};
  if (file.sha256.empty() || !FlushFileToDisk(file.partial)) {
    return Failed(CannotWrite(file.partial));
  }
  return {.finished = {.sha256 = file.sha256}};
}

// Flushes and closes the part file still open; a failure when it cannot be.
void Flush(Finishing& finishing, const FileToFinish& file) {
  if (finishing.failure || !finishing.unflushed) return;
  finishing.finished.sha256 = finishing.unflushed->Close();
  finishing.unflushed.reset();
  if (finishing.finished.sha256.empty()) finishing.failure = CannotWrite(file.partial);
}

// Renames the flushed file to its final name; what became of it.
FinishedFile PutInPlace(Finishing& finishing, const FileToFinish& file) {
  if (finishing.failure) return *std::move(finishing.failure);
  const bool moved = MoveIntoPlace(file.partial, file.target);
  FinishedFile finished = std::move(finishing.finished);
  if (moved && !finishing.measured) {
    const std::optional<std::uint64_t> size = RegularFileSize(file.target);
    if (size) {
      finished.bytes = *size;
      finished.playingSeconds = Mp4Seconds(file.target).value_or(-1);
    }
    finishing.measured = size.has_value();
  }
  if (!moved && finishing.tagged) {
    // A partial file holds what came, to be resumed; a tagged one is fetched again next time.
    std::error_code ignored;
    std::filesystem::remove(SystemPath(file.partial), ignored);
  }
  if (!moved || !finishing.measured) {
    return Failure("the file '" + Utf8OfPath(file.target.filename()) + "' cannot be put in place");
  }
  finished.ok = true;
  return finished;
}

}  // namespace

TagOutcome TagRecording(const std::filesystem::path& path, const RecordingTags& tags) {
  return WriteMp4Tags(path, TagSetOf(tags, AlbumOf(tags)));
}

std::vector<FinishedFile> FinishFiles(std::span<const FileToFinish> files,
                                      std::uint64_t inMemoryUpTo) {
  std::vector<Finishing> finishing;
  finishing.reserve(files.size());
  for (const FileToFinish& file : files) finishing.push_back(Prepare(file, inMemoryUpTo));
  // Each flush then finds the other files' bytes already on their way to the disk.
  for (const Finishing& each : finishing) {
    if (each.unflushed) each.unflushed->StartWriteBack();
  }
  for (std::size_t k = 0; k < files.size(); ++k) Flush(finishing[k], files[k]);
  // The renames come after all the flushes, so that none of them waits for a rename before it.
  std::vector<FinishedFile> finished;
  finished.reserve(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    finished.push_back(PutInPlace(finishing[k], files[k]));
  }
  return finished;
}

FinishedFile FinishFile(const FileToFinish& file, std::uint64_t inMemoryUpTo) {
  return std::move(FinishFiles({&file, 1}, inMemoryUpTo).front());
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
