#pragma once

#include <filesystem>

namespace singrove {

// The user's music folder, its name exactly as the system spells it: the XDG music directory
// named in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Music, else the home
// folder itself (on Windows: the known Music folder, else the profile folder); empty when none
// of them exists.
std::filesystem::path MusicFolder();

}  // namespace singrove
