#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramStart.h"
#include "cli/SyncCommand.h"
#include "platform/terminal/Terminal.h"
#include "platform/toolkit/win32/Win32Toolkit.h"

namespace {

// True for the command the scheduled task starts: "sync --scheduled" and its options.
bool IsScheduledSync(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front() != "sync") return false;
  for (const std::string& argument : arguments) {
    if (argument == "--scheduled") return true;
  }
  return false;
}

}  // namespace

// The window program on Windows: the flows on the system's own controls. Started by the
// scheduled task as "sync --scheduled", it runs the command line's sync without a window (a
// console program would flash a console); what the sync says goes to the run log only.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments = singrove::CommandLineArguments(argc, argv);
  if (IsScheduledSync(arguments)) {
    std::ostringstream unseen;
    return singrove::RunSyncCommand(std::span(arguments).subspan(1), unseen, unseen, false);
  }
  singrove::Win32Toolkit toolkit;
  return singrove::ProgramStart(toolkit);
}
