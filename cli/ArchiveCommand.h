#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "archive/ArchiveRun.h"
#include "platform/files/FileLock.h"
#include "platform/terminal/Interrupts.h"

namespace singrove {

// The exit code of a run that could not take its folder: another run holds it (try again later).
inline constexpr int kExitFolderInUse = 75;

// How one archive run into a folder ended.
struct ArchiveReport {
  enum class End {
    kComplete,     // the listing read whole and every listed recording is in the folder
    kFailed,       // the listing read whole, and a recording failed
    kIncomplete,   // the listing could not be read whole
    kSuspicious,   // the listing looked wrong: nothing was marked gone
    kLocked,       // another run holds the folder; nothing was done
    kCannotStart,  // the folder or the network library could not be used
    kInterrupted,  // SIGINT or SIGTERM; partial downloads kept
  };
  End end = End::kCannotStart;
  std::string error;  // kCannotStart: why (UTF-8)
  LockHolder holder;  // kLocked: who holds the folder
  std::string profileTitle;
  archive::ArchiveTotals totals;
  std::vector<archive::ArchiveItem> items;  // every recording of the run, as it ended
};

// Where a run writes what it does: with out, one line per recording as it ends (a JSON object
// with json); err gets warnings, failures, listing problems, with summary a summary line, and with
// errIsTerminal a live progress display.
struct ArchivePrinting {
  std::ostream* out = nullptr;
  std::ostream& err;
  bool json = false;
  bool errIsTerminal = false;
  bool summary = true;
};

// Archives into options.folder (made when missing) while holding its lock, DIR/.singrove-lock,
// from before anything is written to the end; refused at once when another run holds it. The run
// stops once interrupts tells of Ctrl+C or SIGTERM. err says why a run was refused, could not
// start or found the listing wrong.
ArchiveReport ArchiveWithFolderLock(archive::ArchiveOptions options,
                                    const ArchivePrinting& printing,
                                    const InterruptWatch& interrupts);

// archive [--jobs N] [--no-tags] [--retag] [--json] [--limit-rate BYTES] [--verify] UID DIR: keeps a copy of
// every recording of the user in DIR. arguments are those after "archive". Results go to out, one
// line per recording as it ends; failures, listing problems, a summary and (when err is a
// terminal: errIsTerminal) a live progress display go to err. Returns 0 when every listed recording
// is in DIR, 1 when any failed, the listing could not be read whole or it looked wrong (nothing
// marked gone then, unless --accept-listing), 2 for a wrong command line, 75 when another run holds
// DIR, 130 when interrupted (SIGINT, SIGTERM).
int RunArchiveCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      bool errIsTerminal);

}  // namespace singrove
