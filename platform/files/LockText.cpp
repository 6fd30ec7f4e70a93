/*
 * Writes and parses the lock file's two-line text, and takes a folder's lock. LockHolderOfText
 * reads lines in any order and skips unknown ones, so it accepts what LockText writes and leaves
 * fields at 0 or empty for anything it cannot read.
 */
#include <ctime>
#include <string>

#include "platform/files/FileLock.h"
#include "platform/files/ReplacementFile.h"

namespace singrove {

std::string LockText(const LockHolder& holder) {
  return "pid " + std::to_string(holder.processId) + "\nsince " + holder.since + "\n";
}

LockHolder LockHolderOfText(std::string_view text) {
  LockHolder holder;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with("pid ")) {
      std::uint64_t id = 0;
      // digits starts false for a bare "pid " and turns false at any non-digit, so "pid 12x"
      // leaves processId at 0.
      bool digits = line.size() > 4;
      for (const char c : line.substr(4)) {
        if (c < '0' || c > '9') digits = false;
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (digits) holder.processId = id;
    } else if (line.starts_with("since ")) {
      holder.since = std::string(line.substr(6));
    }
  }
  return holder;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  char text[32];
  // The 20-character stamp fits the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

LockResult TakeFolderLock(FileLock& lock, const std::filesystem::path& folder,
                          StaleTemporaries temporaries) {
  // With kNever, a folder another run holds is reported as kHeld at once instead of being waited
  // for.
  LockResult result = lock.Take(folder / kFolderLockName, LockWait::kNever);
  if (result.status == LockResult::Status::kTaken && temporaries == StaleTemporaries::kRemove) {
    // Temporaries are removed only once the lock is held, so no run that still holds the folder
    // has its files removed.
    RemoveStaleTemporaries(folder);
  }
  return result;
}

}  // namespace singrove
