#pragma once

#include <ostream>
#include <span>
#include <string>

namespace singrove {

// user-path add DIR | user-path remove DIR (arguments after "user-path"): puts the absolute folder
// DIR on the user's own PATH, or takes it off, leaving every other entry as it was; what the
// Windows installer and uninstaller run. Exit code: 0 done (also when nothing was to change), 1 the
// system refused or keeps no such PATH (err says why), 2 a wrong command line.
int RunUserPathCommand(std::span<const std::string> arguments, std::ostream& out,
                       std::ostream& err);

}  // namespace singrove
