#pragma once

#include <filesystem>
#include <string>

namespace singrove::userpath {

// What a change of the user's PATH did.
struct UserPathResult {
  bool done = false;
  std::string detail;  // when not done: why, in English, with what the system answered
};

// Puts folder at the end of the user's own PATH (Windows: the value Path of HKCU\Environment,
// kept REG_EXPAND_SZ) unless an entry names it already, and tells running programs that the
// environment changed; consoles opened afterwards find the programs in folder. Not done on systems
// where installers do not keep the PATH in this form (Linux).
UserPathResult AddToUserPath(const std::filesystem::path& folder);

// Takes every entry that names folder off the user's own PATH and leaves the rest as it was; done
// also when no entry named it.
UserPathResult RemoveFromUserPath(const std::filesystem::path& folder);

}  // namespace singrove::userpath
