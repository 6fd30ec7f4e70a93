#pragma once

#include <filesystem>

namespace singrove {

// The user's desktop folder, its name exactly as the system spells it: the XDG desktop directory
// named in $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Desktop; empty when
// neither exists.
std::filesystem::path DesktopFolder();

}  // namespace singrove
