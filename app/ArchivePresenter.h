#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/ArchiveFeed.h"
#include "app/ArchiveMeter.h"
#include "archive/ArchiveRun.h"
#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// What an archive window shows of its runs: the recordings as rows, changed in batches; the
// counts of those that ended and were fetched, with the speed and the time left; the phase; and
// the program's words on the summary line. Knows no thread: it is given what the run told.
class ArchivePresenter {
 public:
  explicit ArchivePresenter(std::string uid) : uid_(std::move(uid)) {}

  // The window shown to, or null once it is gone (nothing is shown then).
  void SetWindow(ArchiveWindow* window) { window_ = window; }
  // A new run: no rows, no counts, an empty summary; the meter starts now.
  void Begin();
  // Shows what the run told since the last time.
  void Apply(const ArchiveChanges& changes);
  // True when the row (as added) failed.
  bool Failed(std::size_t row) const;
  // The overall line, with the speed and the time left while moving.
  void ShowOverall(std::uint64_t bytesReceived, bool moving);
  // Takes a sample of the bytes received for the speed, then shows the overall line.
  void ShowProgress(std::uint64_t bytesReceived, bool moving);
  void ShowPhase(ArchivePhase phase);
  // The run ended: the last overall line and the summary, which says whether it was stopped.
  void ShowEnd(const archive::ArchiveTotals& totals, bool stopped, std::uint64_t bytesReceived);

  // The program's words on the summary line.
  void SayChooseAFolder();
  // Another run holds the folder: a window of this program (inThisProgram) or another program.
  void SayFolderInUse(bool inThisProgram);
  void SayStopping();
  void SayCannotStart(const std::string& error);
  // Asks whether to stop the run and close; true for yes.
  bool AskToStopAndClose();

  // The summary line of a run that ended.
  static std::string Summary(const archive::ArchiveTotals& totals, bool stopped,
                             const std::vector<std::string>& listingProblems);

 private:
  // Counts the item at index as now in state.
  void Note(std::size_t index, archive::ItemState state);
  void Say(const std::string& summary);

  std::string uid_;
  ArchiveWindow* window_ = nullptr;
  std::vector<archive::ItemState> states_;  // by item index
  std::size_t worksCount_ = 0;
  std::size_t endedCount_ = 0;
  std::size_t fetched_ = 0;  // saved or failed in this run
  std::vector<std::string> listingProblems_;
  std::string catalogueFailed_;  // the files of the folder's catalogue the run could not write
  ArchiveMeter meter_;
};

}  // namespace singrove
