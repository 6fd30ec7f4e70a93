/*
 * Lists a folder's names and reads regular-file sizes with std::filesystem and stat calls.
 * RegularFileSizes opens the folder once and looks each name up relative to it, falling back to
 * whole paths when the folder cannot be opened.
 */
#include "platform/files/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/files/FileNames.h"

namespace singrove {

std::optional<std::vector<std::string>> NamesInFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  // Uses increment with an error code instead of ++, so a failure during the listing gives nullopt
  // rather than an exception or a partial list.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return std::nullopt;
    names.push_back(Utf8OfPath(entries->path().filename()));
  }
  if (error) return std::nullopt;
  return names;
}

std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::vector<std::optional<std::uint64_t>> RegularFileSizes(const std::filesystem::path& folder,
                                                           std::span<const std::string> names) {
  std::vector<std::optional<std::uint64_t>> sizes(names.size());
  // O_PATH: a folder that may be searched but not listed is looked into all the same.
  const int handle = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (handle < 0) {
      // Without the folder descriptor, each name costs a stat along the folder's whole path.
      sizes[k] = RegularFileSize(folder / PathOfUtf8(names[k]));
      continue;
    }
    struct stat status {};
    // Flags 0 follow links. A failure or a non-regular file leaves that entry empty.
    if (fstatat(handle, names[k].c_str(), &status, 0) == 0 && S_ISREG(status.st_mode)) {
      sizes[k] = static_cast<std::uint64_t>(status.st_size);
    }
  }
  if (handle >= 0) close(handle);
  return sizes;
}

}  // namespace singrove
