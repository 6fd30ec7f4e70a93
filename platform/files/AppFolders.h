#pragma once

#include <filesystem>

namespace singrove {

// The folder of the program's settings (the follow list): $XDG_CONFIG_HOME/singrove, default
// ~/.config/singrove (on Windows %APPDATA%\Singrove). Empty when the system names none. It may not
// exist yet.
std::filesystem::path ConfigurationFolder();

// The folder of what the program records between runs (the run log): $XDG_STATE_HOME/singrove,
// default ~/.local/state/singrove (on Windows %LOCALAPPDATA%\Singrove). Empty when the system
// names none. It may not exist yet.
std::filesystem::path StateFolder();

}  // namespace singrove
