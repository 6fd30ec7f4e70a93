/*
 * Drives the follow window's sync on the window's thread. OnSync fills queue_; StartNext takes
 * each singer's folder lock or records the singer as skipped; BeginRun starts the worker; OnTick
 * folds the worker's feed into items_ and the row; EndRun records the singer and starts the next.
 * After the last singer, EndSync writes the run-log line on an async task, and LogWritten, polled
 * each tick, calls FinishSync once the line is written. singerDone_, logWritten_ and queue_
 * together tell Syncing whether a sync is still going.
 */
#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "app/FollowController.h"
#include "follow/SingerRun.h"
#include "platform/files/LongPaths.h"
#include "platform/schedule/Schedule.h"
#include "platform/toolkit/FollowTexts.h"

// The follow window's sync: the singers one after another, each run on the worker's thread and
// taken in every tick, the run log's line at the end.

namespace singrove {
namespace {

using follow::SingerStatus;

// How a run that went to its end ended, as the command line's sync tells it.
SingerStatus StatusOf(const archive::ListingStatus& listing, const archive::ArchiveTotals& totals,
                      bool stopped) {
  // The order matters: a stop wins over everything, then an unfinished or troubled listing, then a
  // suspicious one.
  if (stopped) return SingerStatus::kInterrupted;
  if (!listing.finished || !listing.problems.empty()) return SingerStatus::kIncomplete;
  if (totals.suspicious) return SingerStatus::kSuspicious;
  // For example, 10 listed with 3 saved, 7 present and none failed or stopped is ok, while 6
  // present would be failed.
  const bool complete =
      totals.failed == 0 && totals.stopped == 0 && totals.saved + totals.present >= totals.listed;
  return complete ? SingerStatus::kOk : SingerStatus::kFailed;
}

}  // namespace

void FollowController::StartNext() {
  // The loop skips held folders within one call and returns as soon as a lock is taken and that
  // singer is running.
  while (!queue_.empty()) {
    current_ = queue_.front();
    queue_.pop_front();
    if (TakeFolder(current_)) {
      BeginRun(false);
      return;
    }
  }
  // This is reached with an empty queue, which is also the case after a stop cleared it.
  EndSync();
}

bool FollowController::TakeFolder(const follow::FollowedSinger& singer) {
  std::error_code ignored;
  // Errors here are ignored; if the folder still does not exist, TakeFolderLock's result tells.
  std::filesystem::create_directories(SystemPath(singer.dir), ignored);
  const LockResult taken = TakeFolderLock(folderLock_, singer.dir);
  if (taken.status == LockResult::Status::kTaken) return true;
  // A skipped singer still gets a sync entry, locked unless the lock failed, so the run-log line
  // lists it.
  follow::SingerSync skipped =
      follow::SingerSyncOf(singer, "", {}, SingerStatus::kLocked, lastSyncs_);
  FollowRow* row = RowOf(singer.uid);
  if (taken.status == LockResult::Status::kHeld) {
    if (row != nullptr) {
      row->state = FollowRowState::kSkipped;
      // The same process id means a window of this program holds the folder; any other id means
      // another program does.
      row->note = taken.holder.processId == CurrentProcessId() ? kFollowWords.heldByWindow
                                                               : kFollowWords.heldByProgram;
    }
  } else {
    // Any status other than taken or held is a lock failure: the singer counts as failed, with the
    // lock's reason.
    skipped.status = SingerStatus::kFailed;
    skipped.failed.push_back({.reason = taken.reason});
    if (row != nullptr) {
      row->state = FollowRowState::kSkipped;
      row->note = "失败：" + taken.reason;
    }
  }
  synced_.push_back(std::move(skipped));
  if (row != nullptr) ShowRow(*row);
  return false;
}

void FollowController::BeginRun(bool acceptListing) {
  // The last run's thread must have returned before Begin makes a new run.
  worker_.Join();
  // Everything the last run told is cleared, so a retry with acceptListing starts with no items,
  // listing or end.
  items_.clear();
  listing_ = {};
  finished_.reset();
  startError_.reset();
  catalogueFailed_.clear();
  // singerDone_ false keeps Syncing true while this singer runs, even with an empty queue.
  singerDone_ = false;
  acceptListing_ = acceptListing;
  if (FollowRow* row = RowOf(current_.uid)) {
    row->state = FollowRowState::kSyncing;
    row->done = 0;
    row->total = 0;
    ShowRow(*row);
  }
  // Jobs outside the archive's bounds are clamped to them.
  worker_.Begin({.uid = current_.uid,
                 .folder = current_.dir,
                 .jobs = std::clamp(current_.jobs, archive::kFewestJobs, archive::kMostJobs),
                 .tags = current_.tags,
                 .acceptListing = acceptListing});
}

void FollowController::OnTick() {
  // Counts are shown even while no sync runs.
  ShowCounted();
  // Once the run-log line is written, the sync finished this tick and there is no run left to
  // read.
  if (LogWritten(false)) return;
  ArchiveFeed* feed = worker_.Feed();
  if (feed == nullptr || singerDone_) return;
  const bool done = worker_.Done();  // before the take: a run that ended has told everything
  std::optional<ArchiveChanges> taken = feed->TryTake();
  if (!taken) return;
  // The feed gives new items from firstAdded on: with 5 items held, firstAdded 3 and 4 added,
  // items_ grows to 7 and items 3 to 6 are overwritten.
  if (items_.size() < taken->firstAdded + taken->added.size()) {
    items_.resize(taken->firstAdded + taken->added.size());
  }
  std::copy(taken->added.begin(), taken->added.end(),
            items_.begin() + static_cast<std::ptrdiff_t>(taken->firstAdded));
  for (const auto& [index, item] : taken->changed) {
    // Changed indexes beyond the items held are dropped.
    if (index < items_.size()) items_[index] = item;
  }
  if (taken->listing) listing_ = *taken->listing;
  if (taken->finished) finished_ = taken->finished;
  if (taken->startError) startError_ = taken->startError;
  if (taken->catalogueFailed) catalogueFailed_ = *taken->catalogueFailed;
  // The taken changes go back to the feed once copied.
  feed->GiveBack(std::move(*taken));
  if (FollowRow* row = RowOf(current_.uid)) {
    std::size_t listed = 0;
    row->done = 0;
    for (const archive::ArchiveItem& item : items_) {
      // Gone items count toward neither done nor total. The total is the larger of the listed
      // items and the listing's works count, with a negative count read as 0, so 8 listed and a
      // count of 12 shows 12.
      if (item.state == archive::ItemState::kGone) continue;
      ++listed;
      if (archive::Ended(item.state)) ++row->done;
    }
    row->total = std::max(listed, static_cast<std::size_t>(std::max(listing_.worksCount, 0)));
    ShowRow(*row);
  }
  // The run ends only when the feed has told its end or its start failure and the thread had
  // returned before the take, so nothing it tells is left behind.
  if ((finished_ || startError_) && done) EndRun();
}

void FollowController::EndRun() {
  // Join returns at once when OnTick saw the thread done, and it also covers the call from
  // StopAndJoin.
  worker_.Join();
  singerDone_ = true;
  // A run that failed to start has no totals, and default totals are used.
  const archive::ArchiveTotals totals = finished_.value_or(archive::ArchiveTotals{});
  SingerStatus status = startError_ ? SingerStatus::kFailed : StatusOf(listing_, totals, stopped_);
  // As on the command line: a folder whose page, playlists or counts could not be written failed.
  if (status == SingerStatus::kOk && !catalogueFailed_.empty()) status = SingerStatus::kFailed;
  follow::SingerSync sync =
      follow::SingerSyncOf(current_, listing_.profileTitle, items_, status, lastSyncs_);
  if (startError_) sync.failed.push_back({.reason = *startError_});
  // Without acceptance, a suspicious listing is put to the user with the number of recordings kept
  // beyond those listed: 50 kept against 45 saved or present gives 5.
  if (status == SingerStatus::kSuspicious && !acceptListing_ && window_ != nullptr) {
    const std::size_t kept = follow::SavedRecordings(current_.dir);
    const std::size_t listed = totals.saved + totals.present;
    if (window_->Ask(FollowGoneQuestion(sync.name, kept > listed ? kept - listed : 0))) {
      BeginRun(true);  // the folder's lock is still held
      return;
    }
  }
  // The lock is released only after the retry question, so no other run can take the folder
  // between the two runs.
  folderLock_.Release();
  countedBefore_.push_back(current_.uid);  // the run's count is newer than one in progress
  if (FollowRow* row = RowOf(current_.uid)) {
    row->state = FollowRowState::kSynced;
    row->note = FollowStatusText(std::string(follow::StatusName(sync.status)));
    row->name = sync.name;
    // The row's count comes from this run's saved or present items; countedBefore_ keeps an older
    // async count from overwriting it.
    row->recordings = static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const archive::ArchiveItem& item) {
          return item.state == archive::ItemState::kSaved ||
                 item.state == archive::ItemState::kPresent;
        }));
    // The last-sync column is filled here from the local time now, since the run log is written
    // only when the sync ends.
    row->last = {.when = schedule::LocalTimeText(schedule::LocalNow()),
                 .added = sync.added.size(),
                 .failed = sync.failed.size(),
                 .status = std::string(follow::StatusName(sync.status))};
    ShowRow(*row);
  }
  synced_.push_back(std::move(sync));
  // A stop during the run drops the singers still waiting, so StartNext goes straight to EndSync.
  if (stopped_) queue_.clear();
  StartNext();
}

// The record is built on the window's thread from synced_ as it is now, and it is captured by
// value with the state folder.
void FollowController::EndSync() {
  // The run log's line goes to the disk (and is flushed there) off the window's thread; the sync
  // ends once it is written (FinishSync).
  logWritten_ = std::async(
      std::launch::async,
      [state = state_, record = follow::SyncRecord(syncStart_, UtcNow(), false,
                                                   follow::SyncExitStatus(synced_), synced_)] {
        std::string problem;
        // A failed append gives its problem text; success gives nothing.
        return follow::AppendRunRecord(state, record, &problem) ? std::optional<std::string>()
                                                                : problem;
      });
}

void FollowController::FinishSync() {
  // get() blocks only when the line is not ready: LogWritten(false) calls it only once it is
  // ready, while StopAndJoin waits. Afterwards logWritten_ is invalid, so Syncing turns false.
  const std::optional<std::string> problem = logWritten_.get();
  std::size_t added = 0, failed = 0;
  for (const follow::SingerSync& sync : synced_) {
    added += sync.added.size();
    failed += sync.failed.size();
  }
  // The rows show the last syncs again; a skipped singer keeps saying why.
  for (FollowRow& row : rows_) {
    // Skipped rows keep their note, and idle rows need no redraw.
    if (row.state == FollowRowState::kSkipped || row.state == FollowRowState::kIdle) continue;
    row.state = FollowRowState::kIdle;
    row.note.clear();
    ShowRow(row);
  }
  SetPhase(FollowPhase::kIdle);
  std::string summary = FollowSyncSummary(synced_.size(), added, failed, stopped_);
  // A failed log write is added to the summary without hiding the sync's own result.
  if (problem) summary += "（不能写运行记录：" + *problem + "）";
  Say(summary);
}

bool FollowController::LogWritten(bool wait) {
  if (!logWritten_.valid()) return false;
  // Unless wait is set, a line still being written returns false and the next tick checks again.
  if (!wait && logWritten_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return false;
  }
  FinishSync();
  return true;
}

void FollowController::OnStop() {
  if (!Syncing()) return;
  stopped_ = true;
  // Waiting singers go back to idle at once; the current run ends on its thread and is taken in
  // OnTick, where EndRun sees stopped_.
  for (const follow::FollowedSinger& waiting : queue_) {
    if (FollowRow* row = RowOf(waiting.uid)) {
      row->state = FollowRowState::kIdle;
      ShowRow(*row);
    }
  }
  queue_.clear();
  worker_.RequestStop();
  SetPhase(FollowPhase::kStopping);
  Say("正在停止…");
}

void FollowController::StopAndJoin() {
  // Joined before the tick, so the feed holds all the run told, and OnTick's done check passes.
  if (!Syncing()) return;
  stopped_ = true;
  queue_.clear();
  worker_.RequestStop();
  worker_.Join();
  // Everything the run told is in the feed now: its end, and the sync's run-log line, follow.
  OnTick();
  // If the tick took no end from the feed, the run is ended here anyway, its status taken from
  // stopped_.
  if (!singerDone_) EndRun();
  // This waits for the run-log line, so the sync has finished when StopAndJoin returns.
  LogWritten(true);
}

}  // namespace singrove
