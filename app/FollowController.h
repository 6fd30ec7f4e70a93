#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ArchiveWorker.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "follow/Sync.h"
#include "platform/files/FileLock.h"
#include "platform/toolkit/FollowWindow.h"

namespace singrove {

// The follow window and the syncs it starts: the follow list, the run log and the schedule shown
// and changed through the same files as the command line's follow, sync and schedule. A sync is
// the command line's sync: the singers one after another in the list's order, each under its
// folder's lock (a folder held elsewhere is skipped), on a worker thread, one run-log line at its
// end. The controller lives until its window is closed (app/FollowWindows.h keeps it).
class FollowController final : public FollowWindowEvents {
 public:
  FollowController();
  ~FollowController() override;

  // The window this controller answers: it shows the list and the schedule at once.
  void Attach(FollowWindow* window);
  // The window, or null once it is closed.
  FollowWindow* Window() const { return window_; }
  bool Syncing() const {
    return !queue_.empty() || (worker_.Begun() && !singerDone_) || logWritten_.valid();
  }
  // Stops the sync, keeping partial downloads, and waits until it ended.
  void StopAndJoin();
  // Shows the list and the run log again.
  void Refresh();

  void OnAdd() override;
  void OnUnfollow(const std::vector<std::string>& uids) override;
  void OnSync(const std::vector<std::string>& uids) override;
  void OnStop() override;
  void OnOpenFolder(const std::string& uid) override;
  void OnOpenPage(const std::string& uid) override;
  void OnOpenRow(const std::string& uid) override;
  void OnScheduleChanged(bool daily, int hour, int minute) override;
  void OnTick() override;
  bool OnCloseRequested() override;
  void OnClosed() override;

 private:
  // The followed singer of uid in the list as read last; null when none.
  const follow::FollowedSinger* Find(const std::string& uid) const;
  FollowRow* RowOf(const std::string& uid);
  void ShowRow(const FollowRow& row);
  void Say(const std::string& summary);
  // Starts the next singer in the queue, skipping those whose folder is held; ends the sync after
  // the last.
  void StartNext();
  // Takes the singer's folder lock; false, its row saying by whom, when it is held.
  bool TakeFolder(const follow::FollowedSinger& singer);
  void BeginRun(bool acceptListing);
  // The singer's run ended: its part of the sync, unless the user accepts a suspicious listing
  // and it runs again.
  void EndRun();
  void EndSync();
  // Once the run log's line is written (at once, or waiting for it with wait): the sync ends.
  bool LogWritten(bool wait);
  void FinishSync();
  void SetPhase(FollowPhase phase);
  void ShowSchedule(const std::string& problem);
  // Counts the recordings in every followed singer's folder index off the window's thread; the
  // rows show them once counted (ShowCounted, every tick).
  void CountRecordings();
  void ShowCounted();

  // The recordings a folder's index holds, as counted for the row of uid.
  struct FolderCount {
    std::string uid;
    std::filesystem::path dir;
    std::size_t recordings = 0;
  };

  FollowWindow* window_ = nullptr;
  std::filesystem::path configuration_;
  std::filesystem::path state_;
  follow::FollowList list_;
  std::map<std::string, follow::LastSync> lastSyncs_;
  std::vector<FollowRow> rows_;
  std::future<std::vector<FolderCount>> counted_;  // valid until shown
  std::vector<std::string> countedBefore_;  // the singers whose run ended after the count began
  FollowPhase phase_ = FollowPhase::kIdle;

  // The sync that runs.
  std::deque<follow::FollowedSinger> queue_;  // the singers after the current one
  follow::FollowedSinger current_;
  std::string syncStart_;
  std::vector<follow::SingerSync> synced_;
  bool stopped_ = false;
  bool singerDone_ = true;
  bool acceptListing_ = false;
  std::vector<archive::ArchiveItem> items_;  // the current run's, as its feed told them
  archive::ListingStatus listing_;
  std::optional<archive::ArchiveTotals> finished_;
  std::optional<std::string> startError_;
  std::string catalogueFailed_;  // what of the folder's page, playlists, counts was not written
  std::future<std::optional<std::string>> logWritten_;  // why the line failed; valid while written
  FileLock folderLock_;                                 // the current singer's
  ArchiveWorker worker_;  // last: its thread ends before the rest goes
};

// The open follow window's controller forgets it is open (its window closed).
void ForgetFollowController(FollowController* controller);

}  // namespace singrove
