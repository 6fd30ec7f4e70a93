/*
 * Takes a FileLock through the lock_calls backend: it opens the file, locks it, and on success
 * writes this process's id and time before keeping the handle. A held or failed lock closes the
 * handle again, so handle_ is set only for a taken lock.
 */
#include <utility>

#include "platform/files/FileLock.h"
#include "platform/files/FileLockCalls.h"
#include "platform/files/FileNames.h"

namespace singrove {

FileLock::~FileLock() {
  Release();
}

LockResult FileLock::Take(const std::filesystem::path& path, LockWait wait) {
  LockResult result;
  // The result's default status is kFailed, so this returns kFailed with a reason.
  if (IsTaken()) {
    result.reason = "this lock is already taken";
    return result;
  }
  std::string error;
  const std::intptr_t handle = lock_calls::Open(path, &error);
  if (handle == lock_calls::kNoHandle) {
    result.reason = "cannot open " + Utf8OfPath(path) + ": " + error;
    return result;
  }
  switch (lock_calls::Lock(handle, wait, &error)) {
    case lock_calls::Locked::kTaken:
      break;
    case lock_calls::Locked::kHeld:
      result.status = LockResult::Status::kHeld;
      // The text is read before closing. It may still be empty if the holder has not written it
      // yet, which gives processId 0.
      result.holder = LockHolderOfText(lock_calls::ReadText(handle));
      lock_calls::Close(handle);
      return result;
    case lock_calls::Locked::kFailed:
      result.reason = "cannot lock " + Utf8OfPath(path) + ": " + error;
      lock_calls::Close(handle);
      return result;
  }
  // The text is only for people and refused takers: a lock whose text cannot be written holds.
  lock_calls::WriteText(handle, LockText({CurrentProcessId(), UtcNow()}));
  handle_ = handle;
  result.status = LockResult::Status::kTaken;
  return result;
}

void FileLock::Release() {
  if (IsTaken()) lock_calls::Close(std::exchange(handle_, kNoHandle));
}

}  // namespace singrove
