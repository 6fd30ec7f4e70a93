#pragma once

#include <ostream>
#include <span>
#include <string>

namespace singrove {

// archive [--jobs N] [--no-tags] [--json] [--limit-rate BYTES] [--verify] UID DIR: keeps a copy of
// every recording of the user in DIR. arguments are those after "archive". Results go to out, one
// line per recording as it ends; failures, listing problems, a summary and (when err is the
// terminal) a live progress display go to err. Returns 0 when every listed recording is in DIR,
// 1 when any failed or the listing could not be read whole, 2 for a wrong command line, 130 when
// interrupted (SIGINT, SIGTERM).
int RunArchiveCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace singrove
