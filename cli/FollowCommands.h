#pragma once

#include <ostream>
#include <span>
#include <string>

namespace singrove {

// The follow list on the command line, in the configuration folder. Each takes the arguments after
// its command's name and returns the exit code: 0 done, 1 the list could not be written, 2 a wrong
// command line, a list that cannot be read (err names the file and what is wrong), a folder that
// another followed singer uses, or a uid that is not followed.

// follow UID [DIR] [--jobs N] [--no-tags|--tags]: adds the singer, or changes what the command
// names of one already followed. DIR is stored absolute; without it a new singer gets
// <Music folder>/<UID> and a followed one keeps its folder.
int RunFollowCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// unfollow UID: removes the singer from the list (its folder stays).
int RunUnfollowCommand(std::span<const std::string> arguments, std::ostream& out,
                       std::ostream& err);

// following [--json]: one line per followed singer: uid, name, folder, recordings in the folder
// and the last sync (when it ended, new, failed, status), separated by tabs; with --json one
// object per line.
int RunFollowingCommand(std::span<const std::string> arguments, std::ostream& out,
                        std::ostream& err);

}  // namespace singrove
