// A program that takes a lock in a process of its own for the lock tests:
//   lock_taker PATH [wait]
// It writes "taken PID", "held PID SINCE" or "failed REASON" on a line, then, holding a lock it
// took, waits for the end of its standard input and exits 0.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/terminal/Terminal.h"

int main(int argc, char** argv) {
  using namespace singrove;
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  if (arguments.empty()) return 2;
  const LockWait wait =
      arguments.size() > 1 && arguments[1] == "wait" ? LockWait::kUntilFree : LockWait::kNever;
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
  return 0;
}
