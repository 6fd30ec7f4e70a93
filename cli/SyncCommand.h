#pragma once

#include <ostream>
#include <span>
#include <string>

namespace singrove {

// sync [--json] [--scheduled] [--accept-listing] [--retag] [UID...]: archives every followed singer (or
// those named) one after another, in the follow list's order, each into its folder with its own
// settings, as archive does; a singer that fails does not stop the others. arguments are those
// after "sync". out gets per singer a summary line and the files new in this run (or one JSON
// object with --json); err gets warnings, failures, listing problems and (errIsTerminal) the live
// progress. Each sync that starts appends one line to the run log in the state folder. Returns 0
// when every singer is ok, 1 when one failed, was incomplete or suspicious, 2 for a wrong command
// line, a uid not followed or a list that cannot be read (no run-log line then), 75 when
// otherwise one was locked by another run, 130 when interrupted.
int RunSyncCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal);

}  // namespace singrove
