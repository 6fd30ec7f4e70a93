#include "cli/CaptionLine.h"

namespace singrove {
namespace {

// Back to the start of the line, and clear it from the caption's end on ("erase in line").
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kClearToLineEnd = "\x1b[K";

}  // namespace

void CaptionLine::Show(std::string_view caption) {
  if (inPlace_) {
    stream_ << kLineStart << caption << kClearToLineEnd;
    open_ = true;
  } else {
    stream_ << caption << '\n';
  }
  stream_.flush();
}

void CaptionLine::End() {
  if (!open_) return;
  stream_ << '\n';
  stream_.flush();
  open_ = false;
}

}  // namespace singrove
