// A program that changes the follow list in a process of its own for the follow-list tests:
//   follow_changer CONFIG add DIRBASE UID...   follows each uid with the folder DIRBASE/UID
//   follow_changer CONFIG crash UID DIR        ends at once before the new list replaces the old
// It writes one line a change: "done UID" or "failed UID MESSAGE", and exits 0 when all were done.
#include <cstdlib>
#include <iostream>
#include <string>

#include "follow/FollowList.h"
#include "platform/files/FileNames.h"

namespace {

void EndAtOnce() {
  std::cout << "crashing" << std::endl;
  std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace singrove;
  if (argc < 4) return 2;
  const std::filesystem::path configuration = PathOfUtf8(argv[1]);
  const std::string mode = argv[2];
  if (mode == "crash" && argc == 5) {
    follow::Follow(configuration, {.uid = argv[3], .dir = PathOfUtf8(argv[4])}, {&EndAtOnce});
    return 1;
  }
  if (mode != "add") return 2;
  int failures = 0;
  for (int i = 4; i < argc; ++i) {
    const follow::ChangeResult result =
        follow::Follow(configuration, {.uid = argv[i], .dir = PathOfUtf8(argv[3]) / argv[i]});
    if (result.status == follow::ChangeResult::Status::kDone) {
      std::cout << "done " << argv[i] << "\n";
    } else {
      std::cout << "failed " << argv[i] << " " << result.message << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
