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

FinishedFile Failure(std::string reason) {
  return {.ok = false, .reason = std::move(reason)};
}

}  // namespace

FinishedFile FinishFile(const FileToFinish& file) {
  FinishedFile finished;
  // A file about to take tags is flushed once, after them.
  finished.sha256 = file.part->Close(!file.tags);
  if (finished.sha256.empty()) {
    return Failure("the file '" + Utf8OfPath(file.partial.filename()) +
                   "' cannot be written whole");
  }
  if (file.tags) {
    switch (WriteMp4Tags(file.partial, file.title, file.songPage)) {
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
  return finished;
}

}  // namespace singrove::archive
