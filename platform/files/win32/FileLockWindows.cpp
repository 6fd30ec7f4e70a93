// LockFileEx on one byte far past the lock file's text, so that the text stays readable to the
// processes the lock refuses; the system releases the lock when its handle closes or the process
// ends.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

// The locked byte: at 2^62, far past any text the file holds.
constexpr DWORD kLockedOffsetHigh = 0x40000000;

HANDLE Handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::string ReadText(HANDLE file) {
  std::string text(4096, '\0');
  OVERLAPPED at{};
  DWORD got = 0;
  if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, &at)) got = 0;
  text.resize(got);
  return text;
}

void WriteText(HANDLE file, const std::string& text) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return;
  OVERLAPPED at{};
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &at);
}

std::string Describe(DWORD error) {
  return "system error " + std::to_string(error);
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
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.reason = "cannot open " + Utf8OfPath(path) + ": " + Describe(GetLastError());
    return result;
  }
  OVERLAPPED at{};
  at.OffsetHigh = kLockedOffsetHigh;
  const DWORD flags =
      LOCKFILE_EXCLUSIVE_LOCK | (wait == LockWait::kNever ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  if (!LockFileEx(file, flags, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      result.status = LockResult::Status::kHeld;
      result.holder = LockHolderOfText(ReadText(file));
    } else {
      result.reason = "cannot lock " + Utf8OfPath(path) + ": " + Describe(error);
    }
    CloseHandle(file);
    return result;
  }
  WriteText(file, LockText({CurrentProcessId(), UtcNow()}));
  handle_ = reinterpret_cast<std::intptr_t>(file);
  result.status = LockResult::Status::kTaken;
  return result;
}

void FileLock::Release() {
  if (!IsTaken()) return;
  CloseHandle(Handle(std::exchange(handle_, kNoHandle)));
}

std::uint64_t CurrentProcessId() {
  return GetCurrentProcessId();
}

}  // namespace singrove
