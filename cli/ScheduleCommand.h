#pragma once

#include <ostream>
#include <span>
#include <string>

namespace singrove {

// schedule daily HH:MM | every N | off, or schedule alone: installs, removes or shows the schedule
// of syncs of the followed singers (arguments after "schedule"). Exit code: 0 done (schedule alone:
// also when nothing is installed), 1 no scheduler answers (err says so; out gets the crontab line
// that does the same, where there is one) or the system refused, 2 a wrong command line.
int RunScheduleCommand(std::span<const std::string> arguments, std::ostream& out,
                       std::ostream& err);

}  // namespace singrove
