/*
 * Implements DurableFile on one POSIX descriptor: Open keeps it only for a regular file, and every
 * later call works on it. Writes go to the end through O_APPEND, except in Overwrite, which clears
 * the flag around positioned writes and then sets it again. Reads and writes retry on EINTR.
 */
#include "platform/files/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace singrove {
namespace {

int Descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

DurableFile::~DurableFile() {
  Close();
}

bool DurableFile::Open(const std::filesystem::path& path) {
  // A second Open on an open object fails and leaves the first descriptor in place.
  if (IsOpen()) return false;
  // O_APPEND puts each write at the current end, even after another process grew the file.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  struct stat status {};
  // A directory, pipe or device opened under the name is closed again, so handle_ only ever holds
  // a regular file.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  handle_ = descriptor;
  return true;
}

std::optional<std::uint64_t> DurableFile::Size() const {
  struct stat status {};
  if (!IsOpen() || ::fstat(Descriptor(handle_), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::size_t> DurableFile::ReadAt(std::uint64_t offset, unsigned char* data,
                                               std::size_t size) const {
  if (!IsOpen()) return std::nullopt;
  for (;;) {
    const ssize_t got = ::pread(Descriptor(handle_), data, size, static_cast<off_t>(offset));
    // A short count is returned as it is, so callers that need more bytes read again at the next
    // offset.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    return static_cast<std::size_t>(got);
  }
}

bool DurableFile::Append(const unsigned char* data, std::size_t size) {
  if (!IsOpen()) return false;
  while (size > 0) {
    const ssize_t written = ::write(Descriptor(handle_), data, size);
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure, so the loop cannot spin without progress.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool DurableFile::Overwrite(const unsigned char* data, std::size_t size) {
  // Size also fails when the object is closed, and its result later decides whether to cut.
  const std::optional<std::uint64_t> before = Size();
  if (!before) return false;
  const int descriptor = Descriptor(handle_);
  // The file is opened for appending, which would take every write to its end: not for these.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_APPEND) != 0) return false;
  bool written = true;
  for (std::size_t done = 0; written && done < size;) {
    // Offsets count from 0. For example, 10 bytes over a 25-byte file replace bytes 0 to 9 and
    // leave bytes 10 to 24 until the cut.
    const ssize_t wrote = ::pwrite(descriptor, data + done, size - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<std::size_t>(wrote);
  }
  // The append flag is set again even after a failed write, so later Append calls still go to the
  // end.
  const bool restored = ::fcntl(descriptor, F_SETFL, flags) == 0;
  return written && restored &&
         (*before <= size || ::ftruncate(descriptor, static_cast<off_t>(size)) == 0);
}

bool DurableFile::Truncate() {
  return IsOpen() && ::ftruncate(Descriptor(handle_), 0) == 0;
}

bool DurableFile::FlushToDisk() {
  return IsOpen() && ::fdatasync(Descriptor(handle_)) == 0;
}

void DurableFile::StartWriteBack() {
  // Offsets 0 and 0 cover the whole file; the result is ignored.
  if (IsOpen()) ::sync_file_range(Descriptor(handle_), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool DurableFile::Close() {
  if (!IsOpen()) return true;
  // handle_ is reset before close reports, so a failed close still leaves the object closed and
  // the destructor does not close again.
  return ::close(Descriptor(std::exchange(handle_, kNoHandle))) == 0;
}

bool FlushFileToDisk(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool flushed = ::fdatasync(descriptor) == 0;
  // The descriptor is closed whatever fdatasync returned; true needs both calls to succeed.
  return ::close(descriptor) == 0 && flushed;
}

bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace singrove
