// The listing on FindFirstFileExW over the unlimited form of the path: the C runtime's directory
// calls (and std::filesystem::directory_iterator over them) stop at 260 characters.
#include <windows.h>

#include <string>
#include <system_error>

#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

// Owns a search handle.
class Search {
 public:
  explicit Search(HANDLE handle) : handle_(handle) {}
  ~Search() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

std::optional<std::vector<std::string>> NamesInFolder(const std::filesystem::path& folder) {
  std::wstring pattern = SystemPath(folder).native();
  if (!pattern.ends_with(L'\\')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const Search search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (search.Handle() == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional(std::vector<std::string>())
                                                  : std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8OfPath(std::filesystem::path(name)));
  } while (FindNextFileW(search.Handle(), &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
  return names;
}

std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path) {
  // One look at the file: only a regular file has a size (a folder or anything else gives an
  // error).
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(SystemPath(path), error);
  if (error) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

std::vector<std::optional<std::uint64_t>> RegularFileSizes(const std::filesystem::path& folder,
                                                           std::span<const std::string> names) {
  std::vector<std::optional<std::uint64_t>> sizes(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    sizes[k] = RegularFileSize(folder / PathOfUtf8(names[k]));
  }
  return sizes;
}

}  // namespace singrove
