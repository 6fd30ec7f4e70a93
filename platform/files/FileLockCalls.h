#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files/FileLock.h"

// The system calls a FileLock is made of, one backend a system (FileLock.cpp: POSIX flock,
// win32/FileLockWindows.cpp: LockFileEx); FileLockTake.cpp takes and releases the lock with them.
namespace singrove::lock_calls {

// A file descriptor on Linux, a HANDLE on Windows; -1 is neither.
inline constexpr std::intptr_t kNoHandle = -1;

enum class Locked { kTaken, kHeld, kFailed };

// Opens the lock file at path, created when missing; kNoHandle, with the system's words for why
// in *error, when it cannot.
std::intptr_t Open(const std::filesystem::path& path, std::string* error);
// Locks the open file, waiting for it or not; with kFailed, the system's words in *error.
Locked Lock(std::intptr_t handle, LockWait wait, std::string* error);
// The start of the file's text.
std::string ReadText(std::intptr_t handle);
// Replaces the file's text; a text that cannot be written is left as it is.
void WriteText(std::intptr_t handle, const std::string& text);
// Closes the handle, which gives up its lock.
void Close(std::intptr_t handle);

}  // namespace singrove::lock_calls
