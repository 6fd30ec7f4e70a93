#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace singrove {

// A Windows path in the form whose length the system does not limit to 260 characters:
// "\\?\C:\..." for a drive path, "\\?\UNC\server\share\..." for a share. "/" becomes "\", a
// relative path (also "\x" and "C:x") is taken from currentFolder (itself absolute), and "." and
// ".." are resolved here, since the system takes such a path as it stands. A path already in that
// form (or a device path "\\.\") stays as it is; so does one that cannot be made absolute.
std::wstring UnlimitedWindowsPath(std::wstring_view path, std::wstring_view currentFolder);

// The path as it is handed to the system's calls: on Windows its unlimited form (relative to the
// current folder), so that a folder path of any length works; elsewhere the path as it is.
std::filesystem::path SystemPath(const std::filesystem::path& path);

}  // namespace singrove
