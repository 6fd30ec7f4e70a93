// Interrupts on Windows: the console's control handler. Ctrl+C and Ctrl+Break are noted; closing
// the console (or logging off) ends the process once the handler returns, so the handler waits a
// few seconds for the watch to end first, which gives a run the time to stop and keep its files.
#include <windows.h>

#include <atomic>

#include "platform/terminal/Interrupts.h"

namespace singrove {
namespace {

// Windows ends the process about five seconds after a close event in any case.
constexpr DWORD kCloseWaitMilliseconds = 4000;

std::atomic<bool> gInterrupted{false};
// Set while no watch lives, for a handler that waits in a close event. Made once and kept.
HANDLE gWatchEnded = CreateEventW(nullptr, TRUE, TRUE, nullptr);

BOOL WINAPI OnConsoleControl(DWORD event) {
  gInterrupted = true;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && gWatchEnded != nullptr) {
    WaitForSingleObject(gWatchEnded, kCloseWaitMilliseconds);
  }
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  gInterrupted = false;
  if (gWatchEnded != nullptr) ResetEvent(gWatchEnded);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
  if (gWatchEnded != nullptr) SetEvent(gWatchEnded);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool InterruptWatch::Interrupted() const {
  return gInterrupted;
}

}  // namespace singrove
