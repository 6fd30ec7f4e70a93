#include "cli/LiveDisplay.h"

namespace singrove {
namespace {

constexpr const char* kLineStart = "\r";
constexpr const char* kClearToLineEnd = "\x1b[K";
constexpr const char* kClearToScreenEnd = "\x1b[J";

}  // namespace

void LiveDisplay::Show(const std::vector<std::string>& lines) {
  if (!terminal_) return;
  Clear();
  for (const std::string& line : lines) stream_ << line << kClearToLineEnd << '\n';
  shownLines_ = lines.size();
  stream_.flush();
}

void LiveDisplay::Clear() {
  if (!terminal_ || shownLines_ == 0) return;
  // The terminal may have written after the display itself (the "^C" it echoes for Ctrl+C), and
  // moving up keeps the column: back to the line's start first, then up to the first line.
  stream_ << kLineStart << "\x1b[" << shownLines_ << 'A' << kClearToScreenEnd;
  shownLines_ = 0;
  stream_.flush();
}

}  // namespace singrove
