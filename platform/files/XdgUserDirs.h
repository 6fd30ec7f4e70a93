#pragma once

#include <string>
#include <string_view>

namespace singrove {

// The folder that $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config) names for key (such as
// "XDG_DESKTOP_DIR"), with $HOME expanded; "" when it names none or home is needed but empty.
std::string XdgUserDir(std::string_view key, const std::string& home);

// The value of the environment variable; "" when it is not set.
std::string EnvironmentValue(const char* name);

// True for a path that names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace singrove
