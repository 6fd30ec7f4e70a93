// A program that takes a lock in a process of its own for the lock tests:
//   lock_taker PATH [wait | replace FILE]
// It writes "taken PID", "held PID SINCE" or "failed REASON" on a line, then, holding a lock it
// took, waits for the end of its standard input and exits 0. With replace, it writes FILE through
// a ReplacementFile meanwhile, committed only at the end of its input.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/ReplacementFile.h"
#include "platform/terminal/Terminal.h"

int main(int argc, char** argv) {
  using namespace singrove;
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  if (arguments.empty()) return 2;
  const LockWait wait =
      arguments.size() > 1 && arguments[1] == "wait" ? LockWait::kUntilFree : LockWait::kNever;
  ReplacementFile replacement;
  if (arguments.size() > 2 && arguments[1] == "replace" &&
      !(replacement.Open(PathOfUtf8(arguments[2])) &&
        replacement.Append(reinterpret_cast<const unsigned char*>("x"), 1))) {
    std::cout << "failed to write " << arguments[2] << std::endl;
    return 1;
  }
  FileLock lock;
  const LockResult result = lock.Take(PathOfUtf8(arguments[0]), wait);
  switch (result.status) {
    case LockResult::Status::kTaken:
      std::cout << "taken " << CurrentProcessId() << std::endl;
      break;
    case LockResult::Status::kHeld:
      std::cout << "held " << result.holder.processId << " " << result.holder.since << std::endl;
      return 1;
    case LockResult::Status::kFailed:
      std::cout << "failed " << result.reason << std::endl;
      return 1;
  }
  while (std::getchar() != EOF) {
  }
  return arguments.size() > 2 && !replacement.Commit() ? 1 : 0;
}
