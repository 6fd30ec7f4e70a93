#include "app/FollowController.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "app/ArchiveWindows.h"
#include "app/FolderPage.h"
#include "app/FollowRows.h"
#include "app/FollowScheduler.h"
#include "app/FollowWindows.h"
#include "follow/SingerRun.h"
#include "platform/files/AppFolders.h"
#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/FollowTexts.h"

namespace singrove {
namespace {

using follow::SingerStatus;

// How a run that went to its end ended, as the command line's sync tells it.
SingerStatus StatusOf(const archive::ListingStatus& listing, const archive::ArchiveTotals& totals,
                      bool stopped) {
  if (stopped) return SingerStatus::kInterrupted;
  if (!listing.finished || !listing.problems.empty()) return SingerStatus::kIncomplete;
  if (totals.suspicious) return SingerStatus::kSuspicious;
  const bool complete =
      totals.failed == 0 && totals.stopped == 0 && totals.saved + totals.present >= totals.listed;
  return complete ? SingerStatus::kOk : SingerStatus::kFailed;
}

// What the summary line says when the schedule cannot be changed.
std::string ScheduleProblem(const schedule::InstallResult& result) {
  if (result.status == schedule::InstallResult::Status::kNoScheduler) {
    return "这台电脑没有可用的定时服务（" + result.detail + "）";
  }
  return "系统没有接受定时任务（" + result.detail + "）";
}

}  // namespace

FollowController::FollowController()
    : configuration_(ConfigurationFolder()), state_(StateFolder()) {}

FollowController::~FollowController() = default;

void FollowController::Attach(FollowWindow* window) {
  window_ = window;
  if (window_ == nullptr) return;
  Refresh();
  ShowSchedule("");
  SetPhase(FollowPhase::kIdle);
}

void FollowController::Refresh() {
  const follow::ListReading reading = follow::ReadFollowList(configuration_);
  list_ = reading.list;
  if (!reading.ok) Say("不能读取关注列表：" + reading.problem);
  lastSyncs_ = follow::LastSyncs(state_);
  rows_.clear();
  for (const follow::FollowedSinger& singer : list_.singers) {
    rows_.push_back(FollowRowOf(singer, lastSyncs_));
  }
  if (window_ != nullptr) window_->SetRows(rows_);
}

const follow::FollowedSinger* FollowController::Find(const std::string& uid) const {
  const auto found = std::find_if(list_.singers.begin(), list_.singers.end(),
                                  [&uid](const follow::FollowedSinger& s) { return s.uid == uid; });
  return found == list_.singers.end() ? nullptr : &*found;
}

FollowRow* FollowController::RowOf(const std::string& uid) {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [&uid](const FollowRow& row) { return row.uid == uid; });
  return found == rows_.end() ? nullptr : &*found;
}

void FollowController::ShowRow(const FollowRow& row) {
  if (window_ != nullptr) window_->ChangeRow(row);
}

void FollowController::Say(const std::string& summary) {
  if (window_ != nullptr) window_->SetSummary(summary);
}

void FollowController::SetPhase(FollowPhase phase) {
  phase_ = phase;
  if (window_ != nullptr) window_->SetPhase(phase);
}

void FollowController::OnAdd() {
  if (Syncing() || window_ == nullptr) return;
  std::optional<std::string> typed = window_->AskText(kFollowWords.askUid, "");
  if (!typed) return;
  typed->erase(std::remove(typed->begin(), typed->end(), ' '), typed->end());
  if (!follow::IsUid(*typed)) {
    Say(FollowNotUidText(*typed));
    return;
  }
  if (Find(*typed) != nullptr) {
    Say("已经关注了 " + *typed);
    return;
  }
  const std::filesystem::path proposed = DefaultArchiveFolder(*typed);
  const std::optional<std::string> folder = window_->ChooseFolder(ArchivePathText(proposed));
  if (!folder || folder->empty()) return;
  const follow::ChangeResult result = follow::Follow(
      configuration_, {.uid = *typed, .dir = ArchivePathOf(*folder), .defaultDir = proposed});
  Refresh();
  switch (result.status) {
    case follow::ChangeResult::Status::kDone:
      Say("已关注 " + *typed + "：" + ArchivePathText(result.singer.dir));
      return;
    case follow::ChangeResult::Status::kFolderInUse:
      Say(FollowFolderTakenText(result.otherUid));
      return;
    default:
      Say("不能写关注列表：" + result.message);
  }
}

void FollowController::OnUnfollow(const std::vector<std::string>& uids) {
  if (Syncing() || window_ == nullptr || uids.empty()) return;
  std::vector<std::string> names;
  for (const std::string& uid : uids) {
    const FollowRow* row = RowOf(uid);
    names.push_back(row != nullptr && !row->name.empty() ? row->name + "（" + uid + "）" : uid);
  }
  if (!window_->Ask(FollowUnfollowQuestion(names))) return;
  std::string problem;
  for (const std::string& uid : uids) {
    const follow::ChangeResult result = follow::Unfollow(configuration_, uid);
    if (result.status != follow::ChangeResult::Status::kDone) problem = result.message;
  }
  Refresh();
  Say(problem.empty() ? std::string("已取消关注；文件夹里的文件都保留")
                      : "不能取消关注：" + problem);
}

void FollowController::OnSync(const std::vector<std::string>& uids) {
  if (Syncing() || window_ == nullptr) return;
  Refresh();
  std::string notFollowed;
  const std::vector<follow::FollowedSinger> singers =
      follow::SingersToSync(list_, uids, &notFollowed);
  if (!notFollowed.empty()) {
    Say(notFollowed + " 已不在关注列表里");
    return;
  }
  if (singers.empty()) {
    Say("还没有关注的歌手");
    return;
  }
  queue_.assign(singers.begin(), singers.end());
  syncStart_ = UtcNow();
  synced_.clear();
  stopped_ = false;
  for (const follow::FollowedSinger& singer : singers) {
    if (FollowRow* row = RowOf(singer.uid)) {
      row->state = FollowRowState::kWaiting;
      ShowRow(*row);
    }
  }
  SetPhase(FollowPhase::kSyncing);
  Say("");
  StartNext();
}

void FollowController::StartNext() {
  while (!queue_.empty()) {
    current_ = queue_.front();
    queue_.pop_front();
    if (TakeFolder(current_)) {
      BeginRun(false);
      return;
    }
  }
  EndSync();
}

bool FollowController::TakeFolder(const follow::FollowedSinger& singer) {
  std::error_code ignored;
  std::filesystem::create_directories(singer.dir, ignored);
  const LockResult taken = TakeFolderLock(folderLock_, singer.dir);
  if (taken.status == LockResult::Status::kTaken) return true;
  follow::SingerSync skipped =
      follow::SingerSyncOf(singer, "", {}, SingerStatus::kLocked, lastSyncs_);
  FollowRow* row = RowOf(singer.uid);
  if (taken.status == LockResult::Status::kHeld) {
    if (row != nullptr) {
      row->state = FollowRowState::kSkipped;
      row->note = taken.holder.processId == CurrentProcessId() ? kFollowWords.heldByWindow
                                                               : kFollowWords.heldByProgram;
    }
  } else {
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
  worker_.Join();
  items_.clear();
  listing_ = {};
  finished_.reset();
  startError_.reset();
  singerDone_ = false;
  acceptListing_ = acceptListing;
  if (FollowRow* row = RowOf(current_.uid)) {
    row->state = FollowRowState::kSyncing;
    row->done = 0;
    row->total = 0;
    ShowRow(*row);
  }
  worker_.Begin({.uid = current_.uid,
                 .folder = current_.dir,
                 .jobs = std::clamp(current_.jobs, archive::kFewestJobs, archive::kMostJobs),
                 .tags = current_.tags,
                 .acceptListing = acceptListing});
}

void FollowController::OnTick() {
  if (LogWritten(false)) return;
  ArchiveFeed* feed = worker_.Feed();
  if (feed == nullptr || singerDone_) return;
  const bool done = worker_.Done();  // before the take: a run that ended has told everything
  std::optional<ArchiveChanges> taken = feed->TryTake();
  if (!taken) return;
  if (items_.size() < taken->firstAdded + taken->added.size()) {
    items_.resize(taken->firstAdded + taken->added.size());
  }
  std::copy(taken->added.begin(), taken->added.end(),
            items_.begin() + static_cast<std::ptrdiff_t>(taken->firstAdded));
  for (const auto& [index, item] : taken->changed) {
    if (index < items_.size()) items_[index] = item;
  }
  if (taken->listing) listing_ = *taken->listing;
  if (taken->finished) finished_ = taken->finished;
  if (taken->startError) startError_ = taken->startError;
  feed->GiveBack(std::move(*taken));
  if (FollowRow* row = RowOf(current_.uid)) {
    row->done = static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const archive::ArchiveItem& item) {
          return archive::Ended(item.state) && item.state != archive::ItemState::kGone;
        }));
    row->total = std::max(row->done, static_cast<std::size_t>(std::max(listing_.worksCount, 0)));
    row->total = std::max(row->total, static_cast<std::size_t>(std::count_if(
                                          items_.begin(), items_.end(), [](const auto& item) {
                                            return item.state != archive::ItemState::kGone;
                                          })));
    ShowRow(*row);
  }
  if ((finished_ || startError_) && done) EndRun();
}

void FollowController::EndRun() {
  worker_.Join();
  singerDone_ = true;
  const archive::ArchiveTotals totals = finished_.value_or(archive::ArchiveTotals{});
  const SingerStatus status =
      startError_ ? SingerStatus::kFailed : StatusOf(listing_, totals, stopped_);
  follow::SingerSync sync =
      follow::SingerSyncOf(current_, listing_.profileTitle, items_, status, lastSyncs_);
  if (startError_) sync.failed.push_back({.reason = *startError_});
  if (status == SingerStatus::kSuspicious && !acceptListing_ && window_ != nullptr) {
    const std::size_t kept = follow::SavedRecordings(current_.dir);
    const std::size_t listed = totals.saved + totals.present;
    if (window_->Ask(FollowGoneQuestion(sync.name, kept > listed ? kept - listed : 0))) {
      BeginRun(true);  // the folder's lock is still held
      return;
    }
  }
  folderLock_.Release();
  if (FollowRow* row = RowOf(current_.uid)) {
    row->state = FollowRowState::kSynced;
    row->note = FollowStatusText(std::string(follow::StatusName(sync.status)));
    row->name = sync.name;
    row->recordings = static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const archive::ArchiveItem& item) {
          return item.state == archive::ItemState::kSaved ||
                 item.state == archive::ItemState::kPresent;
        }));
    row->last = {.when = schedule::LocalTimeText(schedule::LocalNow()),
                 .added = sync.added.size(),
                 .failed = sync.failed.size(),
                 .status = std::string(follow::StatusName(sync.status))};
    ShowRow(*row);
  }
  synced_.push_back(std::move(sync));
  if (stopped_) queue_.clear();
  StartNext();
}

void FollowController::EndSync() {
  // The run log's line goes to the disk (and is flushed there) off the window's thread; the sync
  // ends once it is written (FinishSync).
  logWritten_ = std::async(
      std::launch::async,
      [state = state_, record = follow::SyncRecord(syncStart_, UtcNow(), false,
                                                   follow::SyncExitStatus(synced_), synced_)] {
        std::string problem;
        return follow::AppendRunRecord(state, record, &problem) ? std::optional<std::string>()
                                                                : problem;
      });
}

void FollowController::FinishSync() {
  const std::optional<std::string> problem = logWritten_.get();
  std::size_t added = 0, failed = 0;
  for (const follow::SingerSync& sync : synced_) {
    added += sync.added.size();
    failed += sync.failed.size();
  }
  // The rows show the last syncs again; a skipped singer keeps saying why.
  for (FollowRow& row : rows_) {
    if (row.state == FollowRowState::kSkipped || row.state == FollowRowState::kIdle) continue;
    row.state = FollowRowState::kIdle;
    row.note.clear();
    ShowRow(row);
  }
  SetPhase(FollowPhase::kIdle);
  std::string summary = FollowSyncSummary(synced_.size(), added, failed, stopped_);
  if (problem) summary += "（不能写运行记录：" + *problem + "）";
  Say(summary);
}

bool FollowController::LogWritten(bool wait) {
  if (!logWritten_.valid()) return false;
  if (!wait && logWritten_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return false;
  }
  FinishSync();
  return true;
}

void FollowController::OnStop() {
  if (!Syncing()) return;
  stopped_ = true;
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
  if (!Syncing()) return;
  stopped_ = true;
  queue_.clear();
  worker_.RequestStop();
  worker_.Join();
  // Everything the run told is in the feed now: its end, and the sync's run-log line, follow.
  OnTick();
  if (!singerDone_) EndRun();
  LogWritten(true);
}

void FollowController::OnOpenFolder(const std::string& uid) {
  const follow::FollowedSinger* singer = Find(uid);
  if (singer == nullptr || window_ == nullptr) return;
  std::error_code error;
  std::filesystem::create_directories(singer->dir, error);
  if (error) {
    Say(ArchiveFolderUnopenedText(ArchivePathText(singer->dir)));
    return;
  }
  window_->OpenPath(ArchivePathText(singer->dir));
}

void FollowController::OnOpenPage(const std::string& uid) {
  const follow::FollowedSinger* singer = Find(uid);
  if (singer == nullptr || window_ == nullptr) return;
  const std::optional<std::filesystem::path> page = FolderPage(singer->dir, uid);
  if (!page) {
    Say(kNoPageText);
    return;
  }
  window_->OpenPath(ArchivePathText(*page));
}

void FollowController::OnOpenRow(const std::string& uid) {
  if (Find(uid) == nullptr) return;
  if (!OpenArchiveWindow(uid)) Say("这里不能打开存档窗口");
}

void FollowController::OnScheduleChanged(bool daily, int hour, int minute) {
  FollowScheduler& scheduler = ActiveFollowScheduler();
  const schedule::InstallResult result =
      daily ? scheduler.Install({.kind = schedule::Schedule::Kind::kDaily,
                                 .hour = std::clamp(hour, 0, 23),
                                 .minute = std::clamp(minute, 0, 59)})
            : scheduler.Remove();
  ShowSchedule(result.status == schedule::InstallResult::Status::kDone ? std::string()
                                                                       : ScheduleProblem(result));
}

void FollowController::ShowSchedule(const std::string& problem) {
  if (window_ == nullptr) return;
  FollowScheduleView view = FollowScheduleOf(ActiveFollowScheduler().Installed(), state_);
  view.problem = problem;
  window_->SetSchedule(view);
}

bool FollowController::OnCloseRequested() {
  if (!Syncing()) return true;
  if (window_ == nullptr || !window_->Ask(kFollowWords.askStopAndClose)) return false;
  StopAndJoin();
  return true;
}

void FollowController::OnClosed() {
  window_ = nullptr;
  StopAndJoin();
  ForgetFollowController(this);
  delete this;
}

}  // namespace singrove
