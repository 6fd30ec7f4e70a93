#pragma once

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/FileLock.h"

namespace singrove::test {

// Another process that holds a folder's lock, as another copy of the program would, until it is
// killed outright.
class FolderHeldElsewhere {
 public:
  FolderHeldElsewhere() = default;
  FolderHeldElsewhere(const FolderHeldElsewhere&) = delete;
  FolderHeldElsewhere& operator=(const FolderHeldElsewhere&) = delete;
  ~FolderHeldElsewhere() { Kill(); }

  // Starts the holder of folder's lock; true once it holds it.
  bool Hold(const std::filesystem::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    holder_ = ::fork();
    if (holder_ < 0) return false;
    if (holder_ == 0) {
      FileLock lock;
      const char byte =
          TakeFolderLock(lock, folder).status == LockResult::Status::kTaken ? 'y' : 'n';
      if (::write(ready[1], &byte, 1) != 1 || byte != 'y') ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool read = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return read && byte == 'y';
  }

  // Kills the holder, as a crash would; true once it is gone (or was never started).
  bool Kill() {
    if (holder_ <= 0) return true;
    ::kill(holder_, SIGKILL);
    int status = 0;
    const bool gone = ::waitpid(holder_, &status, 0) == holder_;
    holder_ = -1;
    return gone;
  }

 private:
  pid_t holder_ = -1;
};

}  // namespace singrove::test
#endif
