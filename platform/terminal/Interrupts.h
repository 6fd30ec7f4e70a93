#pragma once

namespace singrove {

// While it lives, a request to end the program from outside (Ctrl+C; SIGINT and SIGTERM on Linux,
// Ctrl+Break and closing the console window on Windows) does not end it but is noted, so that a
// long run can stop at its next step and keep what it has. On Linux a file-size limit also turns
// into a failed write instead of the end of the process. One lives at a time.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // True once the program was asked to end.
  bool Interrupted() const;
};

}  // namespace singrove
