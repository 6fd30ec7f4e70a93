#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace singrove {

// The live display of a long run on a terminal: a block of lines that each redraw replaces, and
// that leaves the screen before any other text is written and when it goes. Off a terminal it
// shows nothing.
class LiveDisplay {
 public:
  LiveDisplay(std::ostream& stream, bool terminal) : stream_(stream), terminal_(terminal) {}
  ~LiveDisplay() { Clear(); }
  LiveDisplay(const LiveDisplay&) = delete;
  LiveDisplay& operator=(const LiveDisplay&) = delete;

  // Shows the lines (UTF-8, one line each) in place of those shown before.
  void Show(const std::vector<std::string>& lines);
  // Removes the lines shown; the cursor is left at the start of the line where the first was, so
  // that the next text takes their place.
  void Clear();

 private:
  std::ostream& stream_;
  bool terminal_;
  std::size_t shownLines_ = 0;
};

}  // namespace singrove
