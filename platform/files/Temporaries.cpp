#include <optional>
#include <string_view>
#include <system_error>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/ReplacementFile.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryStart = ".singrove-";

// The process that made the temporary of that name; nothing when the name is no temporary's.
std::optional<std::uint64_t> MakerOf(std::string_view name) {
  if (!name.starts_with(kTemporaryStart)) return std::nullopt;
  name.remove_prefix(kTemporaryStart.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 19 || dash + 1 == name.size()) {
    return std::nullopt;
  }
  std::uint64_t id = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return id;
}

}  // namespace

std::string TemporaryPrefix(std::uint64_t processId) {
  return std::string(kTemporaryStart) + std::to_string(processId) + "-";
}

std::size_t RemoveStaleTemporaries(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, error)) {
    const std::optional<std::uint64_t> maker = MakerOf(Utf8OfPath(file.path().filename()));
    if (!maker || *maker == CurrentProcessId() || ProcessRunning(*maker)) continue;
    std::error_code ignored;
    if (file.is_regular_file(ignored) && !file.is_symlink(ignored) &&
        fs::remove(file.path(), ignored)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace singrove
