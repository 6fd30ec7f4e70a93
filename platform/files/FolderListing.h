#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace singrove {

// The names of what folder holds ("." and ".." left out), in UTF-8 and in the system's order; a
// folder path of any length is listed. nullopt when the folder cannot be listed.
std::optional<std::vector<std::string>> NamesInFolder(const std::filesystem::path& folder);

// The size of the regular file at path (a link counts as what it points to); nothing for anything
// else or when it cannot be looked at. A path of any length is looked at.
std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path);

// The sizes of the files of folder with these names (UTF-8), in their order: nothing for a name
// that is no regular file (a link counts as what it points to) or cannot be looked at. Each name
// is looked up in the folder itself, not along the folder's whole path again.
std::vector<std::optional<std::uint64_t>> RegularFileSizes(const std::filesystem::path& folder,
                                                           std::span<const std::string> names);

}  // namespace singrove
