// flock on the lock file: the lock belongs to the open file, so that a second open of the same
// file in this process is refused too, and closing the only descriptor releases it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/files/FileLockCalls.h"

namespace singrove {
namespace lock_calls {

std::intptr_t Open(const std::filesystem::path& path, std::string* error) {
  // Opened without O_APPEND, because WriteText rewrites the text from offset 0.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) *error = std::strerror(errno);
  return descriptor < 0 ? kNoHandle : descriptor;
}

Locked Lock(std::intptr_t handle, LockWait wait, std::string* error) {
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of blocking.
  const int operation = LOCK_EX | (wait == LockWait::kNever ? LOCK_NB : 0);
  for (;;) {
    if (::flock(static_cast<int>(handle), operation) == 0) return Locked::kTaken;
    // EWOULDBLOCK means another open file holds the lock. EINTR, from a signal during a wait,
    // retries. Any other errno is reported.
    if (errno == EWOULDBLOCK) return Locked::kHeld;
    if (errno != EINTR) break;
  }
  *error = std::strerror(errno);
  return Locked::kFailed;
}

std::string ReadText(std::intptr_t handle) {
  std::string text;
  char buffer[256];
  // Reads 256-byte pieces from offset 0 until end of file, an error, or at least 4096 bytes
  // gathered, so a large file yields only its start.
  for (off_t offset = 0; text.size() < 4096;) {
    const ssize_t got = ::pread(static_cast<int>(handle), buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return text;
}

void WriteText(std::intptr_t handle, const std::string& text) {
  const int descriptor = static_cast<int>(handle);
  // The file is emptied first, so a shorter text leaves no tail of the old one. If that fails,
  // nothing is written.
  if (::ftruncate(descriptor, 0) != 0) return;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t result = ::pwrite(descriptor, text.data() + written, text.size() - written,
                                    static_cast<off_t>(written));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<std::size_t>(result);
  }
}

void Close(std::intptr_t handle) {
  ::close(static_cast<int>(handle));
}

}  // namespace lock_calls

std::uint64_t CurrentProcessId() {
  return static_cast<std::uint64_t>(::getpid());
}

bool ProcessRunning(std::uint64_t processId) {
  const auto id = static_cast<pid_t>(processId);
  // kill treats 0 and negative ids as process groups. So such an id, or one that changes in the
  // cast to pid_t, names no process here.
  if (id <= 0 || static_cast<std::uint64_t>(id) != processId) return false;
  // Signal 0 only tests for the process. EPERM means it exists but may not be signalled, so it
  // counts as running.
  return ::kill(id, 0) == 0 || errno == EPERM;
}

}  // namespace singrove
