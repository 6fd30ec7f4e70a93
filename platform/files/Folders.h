#pragma once

#include <filesystem>

namespace singrove {

// The folder absolute (against the current folder), without "." and ".." and without a trailing
// separator.
std::filesystem::path AbsoluteFolder(const std::filesystem::path& dir);

// True when two folders are one on the disk, however they are spelled: through symbolic links,
// "..", a trailing separator, a relative path, or (on Windows, whose names are blind to letter
// case) letter case; also for folders that do not exist yet.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace singrove
