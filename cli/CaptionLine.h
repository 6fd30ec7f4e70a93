#pragma once

#include <ostream>
#include <string_view>

namespace singrove {

// Shows the window's captions on a stream: each on a line of its own, or, on a terminal, as one
// status line that each caption rewrites in place.
class CaptionLine {
 public:
  CaptionLine(std::ostream& stream, bool inPlace) : stream_(stream), inPlace_(inPlace) {}
  CaptionLine(const CaptionLine&) = delete;
  CaptionLine& operator=(const CaptionLine&) = delete;

  // Shows a caption (UTF-8, one line).
  void Show(std::string_view caption);
  // Ends a status line that is showing, so that other text starts on a line of its own.
  void End();

 private:
  std::ostream& stream_;
  bool inPlace_;
  bool open_ = false;  // a status line is showing without its line end
};

}  // namespace singrove
