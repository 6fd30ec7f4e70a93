#include "platform/tags/Mp4Tags.h"

#include <mp4file.h>
#include <mp4tag.h>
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

TagLib::String Utf8(std::string_view text) {
  return TagLib::String(std::string(text), TagLib::String::UTF8);
}

}  // namespace

TagOutcome WriteMp4Tags(const std::filesystem::path& path, std::string_view title,
                        std::string_view comment) {
  static QuietListener quiet;
  TagLib::setDebugListener(&quiet);
  std::error_code error;
  // On Windows TagLib opens a wide name (its FileName from wchar_t), which takes the long form.
  const std::filesystem::path at = SystemPath(path);
  if (!std::filesystem::is_regular_file(at, error)) return TagOutcome::kFailed;
  TagLib::MP4::File file(at.c_str(), false);
  if (!file.isOpen()) return TagOutcome::kFailed;
  if (!file.isValid() || file.tag() == nullptr) return TagOutcome::kNotMp4;
  file.tag()->setTitle(Utf8(title));
  file.tag()->setComment(Utf8(comment));
  return file.save() ? TagOutcome::kTagged : TagOutcome::kFailed;
}

}  // namespace singrove
