#include "cli/CommandLine.h"

#include <cerrno>
#include <cstring>

#include "cli/ArchiveCommand.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/FollowCommands.h"
#include "cli/ScheduleCommand.h"
#include "cli/SyncCommand.h"
#include "cli/TerminalText.h"
#include "cli/Usage.h"
#include "cli/UserPathCommand.h"

namespace singrove {
namespace {

int RunCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
               const CommandLineOptions& options) {
  // The archive runs on the archive engine, not on the window's flows: its arguments are its own.
  if (!arguments.empty() && arguments.front() == "archive") {
    return RunArchiveCommand(arguments.subspan(1), out, err, options.errIsTerminal);
  }
  // The follow list's commands read and change the list, not the service.
  if (!arguments.empty() && arguments.front() == "follow") {
    return RunFollowCommand(arguments.subspan(1), out, err);
  }
  if (!arguments.empty() && arguments.front() == "unfollow") {
    return RunUnfollowCommand(arguments.subspan(1), out, err);
  }
  if (!arguments.empty() && arguments.front() == "following") {
    return RunFollowingCommand(arguments.subspan(1), out, err);
  }
  if (!arguments.empty() && arguments.front() == "sync") {
    return RunSyncCommand(arguments.subspan(1), out, err, options.errIsTerminal);
  }
  if (!arguments.empty() && arguments.front() == "schedule") {
    return RunScheduleCommand(arguments.subspan(1), out, err);
  }
  // Left out of the help: the installer's own step, not a command people type.
  if (!arguments.empty() && arguments.front() == "user-path") {
    return RunUserPathCommand(arguments.subspan(1), out, err);
  }
  const ParsedArguments parsed = ParseArguments(arguments);
  const Invocation& invocation = parsed.invocation;
  if (!parsed.error.empty()) {
    err << "singrove: " << ValidUtf8(parsed.error) << '\n'
        << ShortUsage() << "Try 'singrove --help'.\n";
    return kExitUsage;
  }
  if (invocation.help) {
    out << HelpText(invocation.command);
    return kExitSuccess;
  }
  if (invocation.version) {
    out << VersionText();
    return kExitSuccess;
  }
  switch (invocation.command) {
    case Command::kList:
      return RunList(invocation, out, err, options.errIsTerminal);
    case Command::kResolve:
      return RunResolve(invocation, out, err);
    case Command::kSave:
      return RunSave(invocation, out, err);
    case Command::kNone:
      break;
  }
  return kExitUsage;
}

}  // namespace

int RunCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   CommandLineOptions options) {
  const int code = RunCommand(arguments, out, err, options);
  // Whatever the command did, output that did not reach its file is a failure (a full disk, a
  // closed pipe).
  errno = 0;
  out.flush();
  if (out) return code;
  const int reason = errno;
  err << "singrove: the standard output could not be written"
      << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << '\n';
  return kExitFailure;
}

}  // namespace singrove
