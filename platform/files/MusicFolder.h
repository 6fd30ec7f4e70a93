#pragma once

#include <filesystem>
#include <string_view>

namespace singrove {

// The user's music folder, its name exactly as the system spells it: the XDG music directory
// named in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Music, else the home
// folder itself (on Windows: the known Music folder, else the profile folder); empty when none
// of them exists.
std::filesystem::path MusicFolder();

// The folder an archive of uid (UTF-8) starts with: uid in the music folder, which is the home
// (profile) folder where there is no music folder; always a whole path, never a relative one.
std::filesystem::path DefaultArchiveFolder(std::string_view uid);

}  // namespace singrove
