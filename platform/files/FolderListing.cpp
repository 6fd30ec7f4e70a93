#include "platform/files/FolderListing.h"

#include <system_error>

#include "platform/files/FileNames.h"

namespace singrove {

std::optional<std::vector<std::string>> NamesInFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return std::nullopt;
    names.push_back(Utf8OfPath(entries->path().filename()));
  }
  if (error) return std::nullopt;
  return names;
}

}  // namespace singrove
