#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace singrove {

// The name of the lock file that a run writing a folder holds inside it.
inline constexpr std::string_view kFolderLockName = ".singrove-lock";

// Who holds a lock, as the lock file's text says; processId 0 when the text says nothing (the
// holder may be between taking the lock and writing its text).
struct LockHolder {
  std::uint64_t processId = 0;
  std::string since;  // UTC, as "2026-01-31T08:00:00Z"
};

// Whether a lock was taken, and if not, why.
struct LockResult {
  enum class Status {
    kTaken,
    kHeld,    // another holder has it (another process, or another lock of this one)
    kFailed,  // the lock file could not be opened or locked
  };
  Status status = Status::kFailed;
  LockHolder holder;   // with kHeld
  std::string reason;  // with kFailed, in English
};

// Whether taking a lock that is held waits for it or is refused at once.
enum class LockWait { kNever, kUntilFree };

// An exclusive lock on a file (created when missing), which the system releases when the process
// ends however it ends: flock on Linux, LockFileEx on a byte range past the file's text on
// Windows. Two locks on one file exclude each other also inside one process. Once taken, the
// file's text names this process and the time. It owns the system's handle.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on the file at path; an object takes one lock (kFailed for a second call).
  LockResult Take(const std::filesystem::path& path, LockWait wait);
  bool IsTaken() const { return handle_ != kNoHandle; }
  // Gives the lock up (the file stays).
  void Release();

 private:
  // A file descriptor on Linux, a HANDLE on Windows; -1 is neither.
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
};

// What taking a folder's lock does with the temporaries that writers killed before their end left
// in the folder.
enum class StaleTemporaries {
  kRemove,  // removes them at once (RemoveStaleTemporaries)
  kLeave,   // leaves them to the caller, who removes them before it writes anything but its index
};

// Takes the lock of the folder, DIR/.singrove-lock, without waiting; once taken, removes the stale
// temporaries unless told to leave them.
LockResult TakeFolderLock(FileLock& lock, const std::filesystem::path& folder,
                          StaleTemporaries temporaries = StaleTemporaries::kRemove);

// The id of this process, as lock files name it.
std::uint64_t CurrentProcessId();

// True when a process of that id runs (or may: one the system will not tell of counts as running).
bool ProcessRunning(std::uint64_t processId);

// The lock file's text for a holder, and the holder a text names (what it cannot read stays 0
// or empty).
std::string LockText(const LockHolder& holder);
LockHolder LockHolderOfText(std::string_view text);

// The time now in UTC, as "2026-01-31T08:00:00Z".
std::string UtcNow();

}  // namespace singrove
