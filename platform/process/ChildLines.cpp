/*
 * ReadLine hands out the child's output one line at a time, cutting each line from the front of
 * pending_ and calling ReadSome for more only when no newline is buffered yet.
 */
#include <utility>

#include "platform/process/ChildProcess.h"

namespace singrove {

std::string ChildProcess::ReadLine() {
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char buffer[256];
    const std::size_t got = ReadSome(buffer, sizeof buffer);
    // Once output has ended, any last unterminated text comes back once and pending_ is left
    // empty, so every later call returns "".
    if (got == 0) return std::exchange(pending_, std::string());
    pending_.append(buffer, got);
  }
}

}  // namespace singrove
