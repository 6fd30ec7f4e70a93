#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace singrove {

// The names of what folder holds ("." and ".." left out), in UTF-8 and in the system's order; a
// folder path of any length is listed. nullopt when the folder cannot be listed.
std::optional<std::vector<std::string>> NamesInFolder(const std::filesystem::path& folder);

}  // namespace singrove
