#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files/FileNames.h"

namespace singrove {
namespace {

std::string ReadText(int descriptor) {
  std::string text;
  char buffer[256];
  for (off_t offset = 0; text.size() < 4096;) {
    const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return text;
}

bool WriteText(int descriptor, const std::string& text) {
  if (::ftruncate(descriptor, 0) != 0) return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t result = ::pwrite(descriptor, text.data() + written, text.size() - written,
                                    static_cast<off_t>(written));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return false;
    written += static_cast<std::size_t>(result);
  }
  return true;
}

int LockDescriptor(int descriptor, LockWait wait) {
  const int operation = LOCK_EX | (wait == LockWait::kNever ? LOCK_NB : 0);
  for (;;) {
    if (::flock(descriptor, operation) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

FileLock::~FileLock() {
  Release();
}

LockResult FileLock::Take(const std::filesystem::path& path, LockWait wait) {
  LockResult result;
  if (IsTaken()) {
    result.reason = "this lock is already taken";
    return result;
  }
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    result.reason = "cannot open " + Utf8OfPath(path) + ": " + std::strerror(errno);
    return result;
  }
  const int error = LockDescriptor(descriptor, wait);
  if (error == EWOULDBLOCK) {
    result.status = LockResult::Status::kHeld;
    result.holder = LockHolderOfText(ReadText(descriptor));
    ::close(descriptor);
    return result;
  }
  if (error != 0) {
    result.reason = "cannot lock " + Utf8OfPath(path) + ": " + std::strerror(error);
    ::close(descriptor);
    return result;
  }
  // The text is only for people and refused takers: a lock whose text cannot be written holds.
  WriteText(descriptor, LockText({CurrentProcessId(), UtcNow()}));
  handle_ = descriptor;
  result.status = LockResult::Status::kTaken;
  return result;
}

void FileLock::Release() {
  if (!IsTaken()) return;
  // Closing the only descriptor of the open file releases its flock.
  ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

std::uint64_t CurrentProcessId() {
  return static_cast<std::uint64_t>(::getpid());
}

}  // namespace singrove
