// The durable file on the system's own calls: a wide path, CreateFileW shared as a POSIX file is
// (others may read, write, rename and delete it), writes at the end, FlushFileBuffers.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/files/DurableFile.h"
#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

HANDLE SystemHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most bytes one ReadFile or WriteFile call is given.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

}  // namespace

DurableFile::~DurableFile() {
  Close();
}

// Opens the file, creating it when missing, for reading and writing. An object that is already
// open refuses a second Open.
bool DurableFile::Open(const std::filesystem::path& path) {
  if (IsOpen()) return false;
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A handle that is not a disk file, such as a device or pipe, is closed and refused.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

std::optional<std::uint64_t> DurableFile::Size() const {
  LARGE_INTEGER size{};
  if (!IsOpen() || !GetFileSizeEx(SystemHandle(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Reads without looping, so a caller wanting more than 1 GiB must call again. A read at or past
// the end gives 0, not nothing.
std::optional<std::size_t> DurableFile::ReadAt(std::uint64_t offset, unsigned char* data,
                                               std::size_t size) const {
  if (!IsOpen()) return std::nullopt;
  OVERLAPPED at{};
  // The 64-bit offset is split into two 32-bit halves: 0x100000010 gives Offset 0x10 and
  // OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  // Capping the size at 1 GiB keeps the DWORD cast from cutting it short.
  if (!ReadFile(SystemHandle(handle_), data, static_cast<DWORD>(std::min(size, kLargestCall)), &got,
                &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? std::optional<std::size_t>(0) : std::nullopt;
  }
  return static_cast<std::size_t>(got);
}

bool DurableFile::Append(const unsigned char* data, std::size_t size) {
  if (!IsOpen()) return false;
  HANDLE handle = SystemHandle(handle_);
  // ReadAt moves the file pointer: each write goes to the end as it is now.
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END)) return false;
  // WriteFile may write less than asked, so the loop goes on until every byte is written. A
  // zero-byte write counts as failure so that the loop cannot spin.
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(std::min(size, kLargestCall)), &written,
                   nullptr) ||
        written == 0) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// Rewrites the contents from offset 0, then cuts off whatever the old file held past the new size.
// For example, 100 old bytes and 40 new ones give a 40-byte file, while 30 old bytes need no cut.
// A failed write returns false with the file partly rewritten.
bool DurableFile::Overwrite(const unsigned char* data, std::size_t size) {
  // Size also fails on a closed file, so the open check happens here.
  const std::optional<std::uint64_t> before = Size();
  if (!before) return false;
  HANDLE handle = SystemHandle(handle_);
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return false;
  for (std::size_t done = 0; done < size;) {
    DWORD written = 0;
    if (!WriteFile(handle, data + done, static_cast<DWORD>(std::min(size - done, kLargestCall)),
                   &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  if (*before <= size) return true;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// Sets the end of the file at offset 0, leaving it empty.
bool DurableFile::Truncate() {
  if (!IsOpen()) return false;
  HANDLE handle = SystemHandle(handle_);
  return SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

bool DurableFile::FlushToDisk() {
  return IsOpen() && FlushFileBuffers(SystemHandle(handle_));
}

// Does nothing on this system, so bytes reach the disk only through FlushToDisk.
void DurableFile::StartWriteBack() {}

bool DurableFile::Close() {
  if (!IsOpen()) return true;
  // The handle is reset to kNoHandle even when CloseHandle fails, so a later Close returns true.
  return CloseHandle(SystemHandle(std::exchange(handle_, kNoHandle))) != FALSE;
}

// Opens only an existing file and fails when it is missing. The result is false when either the
// flush or the close fails.
bool FlushFileToDisk(const std::filesystem::path& path) {
  // FlushFileBuffers needs a handle that may write.
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(handle) != FALSE;
  return CloseHandle(handle) != FALSE && flushed;
}

// Replaces an existing target. MOVEFILE_WRITE_THROUGH makes the call return only once the move has
// reached the disk.
bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace singrove
