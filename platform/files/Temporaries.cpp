#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
#include "platform/files/LongPaths.h"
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
  // Listed by name so that a folder path of any length is listed on every system.
  const std::optional<std::vector<std::string>> names = NamesInFolder(folder);
  if (!names) return 0;
  std::size_t removed = 0;
  for (const std::string& name : *names) {
    const std::optional<std::uint64_t> maker = MakerOf(name);
    if (!maker || *maker == CurrentProcessId() || ProcessRunning(*maker)) continue;
    const fs::path file = SystemPath(folder / PathOfUtf8(name));
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(file, ignored)) && fs::remove(file, ignored)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace singrove
