/*
 * Accepts exactly two arguments, "add" or "remove" followed by an absolute folder, hands the
 * folder to the matching userpath call and turns its result into an exit code, printing the
 * result's detail as valid UTF-8 on failure.
 */
#include "cli/UserPathCommand.h"

#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "platform/files/FileNames.h"
#include "platform/userpath/UserPath.h"

namespace singrove {

int RunUserPathCommand(std::span<const std::string> arguments, std::ostream&, std::ostream& err) {
  const bool add = arguments.size() == 2 && arguments[0] == "add";
  const bool remove = arguments.size() == 2 && arguments[0] == "remove";
  // Any other argument count leaves an empty path, which is not absolute, so the check below
  // rejects it.
  const std::filesystem::path folder = arguments.size() == 2 ? PathOfUtf8(arguments[1]) : "";
  if ((!add && !remove) || !folder.is_absolute()) {
    err << "Usage: singrove user-path add|remove DIR   (DIR an absolute folder)\n";
    return kExitUsage;
  }
  const userpath::UserPathResult result =
      add ? userpath::AddToUserPath(folder) : userpath::RemoveFromUserPath(folder);
  if (result.done) return kExitSuccess;
  err << "singrove: " << ValidUtf8(result.detail) << '\n';
  return kExitFailure;
}

}  // namespace singrove
