// A program that changes the follow list in a process of its own for the follow-list tests:
//   follow_changer CONFIG add DIRBASE UID...   follows each uid with the folder DIRBASE/UID
//   follow_changer CONFIG crash UID DIR        ends at once before the new list replaces the old
// It writes one line a change: "done UID" or "failed UID MESSAGE", and exits 0 when all were done.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "follow/FollowList.h"
#include "platform/files/FileNames.h"
#include "platform/terminal/Terminal.h"

namespace {

void EndAtOnce() {
  std::cout << "crashing" << std::endl;
  std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace singrove;
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  if (arguments.size() < 3) return 2;
  const std::filesystem::path configuration = PathOfUtf8(arguments[0]);
  const std::string& mode = arguments[1];
  if (mode == "crash" && arguments.size() == 4) {
    follow::Follow(configuration, {.uid = arguments[2], .dir = PathOfUtf8(arguments[3])},
                   {&EndAtOnce});
    return 1;
  }
  if (mode != "add") return 2;
  int failures = 0;
  for (std::size_t i = 3; i < arguments.size(); ++i) {
    const std::string& uid = arguments[i];
    const follow::ChangeResult result =
        follow::Follow(configuration, {.uid = uid, .dir = PathOfUtf8(arguments[2]) / uid});
    if (result.status == follow::ChangeResult::Status::kDone) {
      std::cout << "done " << uid << "\n";
    } else {
      std::cout << "failed " << uid << " " << result.message << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
