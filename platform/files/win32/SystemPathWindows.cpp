/*
 * Gives a path in the system's unlimited form, with relative paths taken against the process's
 * current folder.
 */
#include <windows.h>

#include <string>

#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

std::wstring CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  // A failure (0), or a folder that grew between the two calls (length not below size), leaves the
  // result empty.
  folder.resize(length < size ? length : 0);
  return folder;
}

}  // namespace

std::filesystem::path SystemPath(const std::filesystem::path& path) {
  return std::filesystem::path(UnlimitedWindowsPath(path.native(), CurrentFolder()));
}

}  // namespace singrove
