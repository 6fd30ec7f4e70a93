#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveRun.h"

namespace singrove {

// What an archive run did since it was last asked: new items in order, the latest state of items
// that changed, the listing, the end.
struct ArchiveChanges {
  std::size_t firstAdded = 0;                           // the index of added[0]
  std::vector<archive::ArchiveItem> added;              // in their latest state
  std::map<std::size_t, archive::ArchiveItem> changed;  // items added before, latest state each
  std::optional<archive::ListingStatus> listing;
  std::optional<archive::ArchiveTotals> finished;
  std::optional<std::string> startError;  // the run could not start (UTF-8)
  // The run's page, playlists and counts were written (""), or the names of those that could not
  // be (UTF-8, separated by "、").
  std::optional<std::string> catalogueFailed;
};

// Collects what a run tells its observer on the thread that drives it, for the window's thread to
// take in batches: a hundred progress reports of one download between two takes are one change.
class ArchiveFeed final : public archive::ArchiveObserver {
 public:
  void OnListing(const archive::ListingStatus& listing) override;
  void OnItemAdded(std::size_t index, const archive::ArchiveItem& item) override;
  void OnItemChanged(std::size_t index, const archive::ArchiveItem& item) override;
  void OnItemEnded(std::size_t index, const archive::ArchiveItem& item) override;
  void OnFinished(const archive::ArchiveTotals& totals) override;
  void OnStartFailed(std::string error);
  // What was left in the folder for people at the run's end: failed names the files that could
  // not be written ("" when all were).
  void OnCatalogueLeft(std::string failed);

  // Everything since the last take; the feed starts empty again. Nothing when the driving thread
  // holds the feed just now: the window does not wait for it, and takes it all next time.
  std::optional<ArchiveChanges> TryTake();
  // Takes back what the window took once it is done with it, for the driving thread to free: that
  // thread allocated it, and freeing it on the window's thread would wait for that thread's
  // allocator. Freed at once when the feed is busy or still holds the last one given back.
  void GiveBack(ArchiveChanges spent);

 private:
  void Update(std::size_t index, const archive::ArchiveItem& item);

  std::mutex mutex_;
  ArchiveChanges pending_;
  std::optional<ArchiveChanges> spent_;  // given back, freed by the driving thread's next report
};

}  // namespace singrove
