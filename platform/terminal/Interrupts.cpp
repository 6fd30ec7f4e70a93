/*
 * Turns SIGINT and SIGTERM into a flag that Interrupted reads, and ignores SIGXFSZ. The
 * constructor saves the earlier actions in globals and the destructor puts them back.
 */
#include "platform/terminal/Interrupts.h"

#include <csignal>

namespace singrove {
namespace {

// Set by SIGINT and SIGTERM.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

struct sigaction gOldInt {};
struct sigaction gOldTerm {};
struct sigaction gOldFileSize {};

}  // namespace

InterruptWatch::InterruptWatch() {
  gInterrupted = 0;
  // sa_flags stays zero, so a blocking call cut short by the signal can return with EINTR instead
  // of restarting.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gOldInt);
  sigaction(SIGTERM, &action, &gOldTerm);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &gOldFileSize);
}

InterruptWatch::~InterruptWatch() {
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
  sigaction(SIGXFSZ, &gOldFileSize, nullptr);
}

bool InterruptWatch::Interrupted() const {
  return gInterrupted != 0;
}

}  // namespace singrove
