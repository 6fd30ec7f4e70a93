// LockFileEx on one byte far past the lock file's text, so that the text stays readable to the
// processes the lock refuses; the system releases the lock when its handle closes or the process
// ends.
#include <windows.h>

#include <string>

#include "platform/files/FileLockCalls.h"
#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

// The locked byte: at 2^62, far past any text the file holds.
constexpr DWORD kLockedOffsetHigh = 0x40000000;

HANDLE Handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::string Describe(DWORD error) {
  return "system error " + std::to_string(error);
}

}  // namespace

namespace lock_calls {

std::intptr_t Open(const std::filesystem::path& path, std::string* error) {
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = Describe(GetLastError());
    return kNoHandle;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

Locked Lock(std::intptr_t handle, LockWait wait, std::string* error) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedOffsetHigh;
  const DWORD flags =
      LOCKFILE_EXCLUSIVE_LOCK | (wait == LockWait::kNever ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  if (LockFileEx(Handle(handle), flags, 0, 1, 0, &at)) return Locked::kTaken;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Locked::kHeld;
  *error = Describe(code);
  return Locked::kFailed;
}

std::string ReadText(std::intptr_t handle) {
  std::string text(4096, '\0');
  OVERLAPPED at{};
  DWORD got = 0;
  if (!ReadFile(Handle(handle), text.data(), static_cast<DWORD>(text.size()), &got, &at)) got = 0;
  text.resize(got);
  return text;
}

void WriteText(std::intptr_t handle, const std::string& text) {
  LARGE_INTEGER start{};
  HANDLE file = Handle(handle);
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return;
  OVERLAPPED at{};
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &at);
}

void Close(std::intptr_t handle) {
  CloseHandle(Handle(handle));
}

}  // namespace lock_calls

std::uint64_t CurrentProcessId() {
  return GetCurrentProcessId();
}

bool ProcessRunning(std::uint64_t processId) {
  if (processId == 0 || processId > MAXDWORD) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace singrove
