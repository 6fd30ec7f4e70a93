/*
 * Answers the follow window's events on the window's thread. Each change goes to the follow list's
 * files through follow::, and Refresh then reads the list and run log back, rebuilds the rows and
 * hands them to the window. Recording counts are made by an async task that Refresh starts and
 * ShowCounted takes on each tick, so the rows keep their old counts until then. OnAdd, OnUnfollow
 * and OnSync do nothing while a sync runs. Window calls are guarded by window_, which OnClosed
 * clears before the controller deletes itself.
 */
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
#include "platform/files/LongPaths.h"
#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/FollowTexts.h"

namespace singrove {
namespace {

// What the summary line says when the schedule cannot be changed.
std::string ScheduleProblem(const schedule::InstallResult& result) {
  // kNoScheduler gets its own wording; any other failed status is phrased as the system refusing
  // the task, and both carry the installer's detail.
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
  // With no window there is nothing to fill, so the list, schedule and phase are left unread.
  if (window_ == nullptr) return;
  Refresh();
  ShowSchedule("");
  SetPhase(FollowPhase::kIdle);
}

void FollowController::Refresh() {
  const follow::ListReading reading = follow::ReadFollowList(configuration_);
  // The list is taken even when the read failed, and the problem is told in the summary line.
  list_ = reading.list;
  if (!reading.ok) Say("不能读取关注列表：" + reading.problem);
  lastSyncs_ = follow::LastSyncs(state_);
  std::vector<FollowRow> rows;
  for (const follow::FollowedSinger& singer : list_.singers) {
    FollowRow row = FollowRowOf(singer, lastSyncs_);
    // Until counted again, a folder shows what it held before.
    const FollowRow* shown = RowOf(singer.uid);
    // The old count is kept only when the singer's folder text is unchanged; a moved folder starts
    // uncounted until ShowCounted.
    if (shown != nullptr && shown->folder == row.folder) row.recordings = shown->recordings;
    rows.push_back(std::move(row));
  }
  rows_ = std::move(rows);
  if (window_ != nullptr) window_->SetRows(rows_);
  // Each Refresh starts a new count. Assigning counted_ drops the previous std::async future,
  // whose destructor waits for its task, so a Refresh can block until the last count finishes.
  CountRecordings();
}

void FollowController::CountRecordings() {
  std::vector<FolderCount> folders;
  for (const follow::FollowedSinger& singer : list_.singers) {
    // Only the uid and folder are copied into the task, so it reads no controller state while the
    // window's thread changes list_ and rows_.
    folders.push_back({.uid = singer.uid, .dir = singer.dir});
  }
  // A new count began, so the runs that ended during the previous count no longer need guarding
  // against it.
  countedBefore_.clear();
  counted_ = std::async(std::launch::async, [folders = std::move(folders)]() mutable {
    for (FolderCount& folder : folders) folder.recordings = follow::SavedRecordings(folder.dir);
    return std::move(folders);
  });
}

void FollowController::ShowCounted() {
  // This does not block: an unfinished or already taken count leaves the rows as they are, and the
  // next tick tries again.
  if (!counted_.valid() ||
      counted_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  // get() leaves counted_ invalid, so each count is shown once.
  for (const FolderCount& folder : counted_.get()) {
    FollowRow* row = RowOf(folder.uid);
    // A count is skipped when the row is gone, when its folder changed since the count began, when
    // the number is the same, or when the singer's run ended after the count began, because
    // EndRun's count from the items is newer.
    if (row == nullptr || row->folder != ArchivePathText(folder.dir) ||
        row->recordings == folder.recordings ||
        std::find(countedBefore_.begin(), countedBefore_.end(), folder.uid) !=
            countedBefore_.end()) {
      continue;
    }
    row->recordings = folder.recordings;
    ShowRow(*row);
  }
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
  // Spaces are removed before the uid check, so "123 456" is checked as "123456".
  typed->erase(std::remove(typed->begin(), typed->end(), ' '), typed->end());
  if (!follow::IsUid(*typed)) {
    Say(FollowNotUidText(*typed));
    return;
  }
  // A duplicate uid is refused before any folder is asked for.
  if (Find(*typed) != nullptr) {
    Say("已经关注了 " + *typed);
    return;
  }
  const std::filesystem::path proposed = DefaultArchiveFolder(*typed);
  // The folder dialog opens at the default folder for this uid; a cancelled or empty choice
  // follows nobody.
  const std::optional<std::string> folder = window_->ChooseFolder(ArchivePathText(proposed));
  if (!folder || folder->empty()) return;
  const follow::ChangeResult result = follow::Follow(
      configuration_, {.uid = *typed, .dir = ArchivePathOf(*folder), .defaultDir = proposed});
  // Refresh runs whatever the result, so the rows match the list file even after a failed write.
  Refresh();
  switch (result.status) {
    case follow::ChangeResult::Status::kDone:
      Say("已关注 " + *typed + "：" + ArchivePathText(result.singer.dir));
      return;
    case follow::ChangeResult::Status::kFolderInUse:
      Say(FollowFolderTakenText(result.otherUid));
      return;
    // Any other status is told as a failed write of the list.
    default:
      Say("不能写关注列表：" + result.message);
  }
}

void FollowController::OnUnfollow(const std::vector<std::string>& uids) {
  if (Syncing() || window_ == nullptr || uids.empty()) return;
  std::vector<std::string> names;
  for (const std::string& uid : uids) {
    const FollowRow* row = RowOf(uid);
    // A known name shows with its uid in brackets; otherwise only the uid is shown.
    names.push_back(row != nullptr && !row->name.empty() ? row->name + "（" + uid + "）" : uid);
  }
  if (!window_->Ask(FollowUnfollowQuestion(names))) return;
  std::string problem;
  // Every uid is tried even after a failure; only the last failure's message reaches the summary.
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
  // Refresh comes first so the queue is built from the list file as it is now, not as last shown.
  Refresh();
  std::string notFollowed;
  const std::vector<follow::FollowedSinger> singers =
      follow::SingersToSync(list_, uids, &notFollowed);
  // If any chosen uid is no longer followed, nothing is synced at all.
  if (!notFollowed.empty()) {
    Say(notFollowed + " 已不在关注列表里");
    return;
  }
  if (singers.empty()) {
    Say("还没有关注的歌手");
    return;
  }
  // The sync's state is reset before any run: the queue of singers, the start time for the run-log
  // line, no results and not stopped.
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
  // StartNext runs the first singer whose folder lock can be had and returns at once; the run's
  // progress comes in through OnTick.
  StartNext();
}

void FollowController::OnOpenFolder(const std::string& uid) {
  const follow::FollowedSinger* singer = Find(uid);
  if (singer == nullptr || window_ == nullptr) return;
  std::error_code error;
  // The folder is made first so that a singer never synced can still be opened; if that fails, the
  // failure is told instead.
  std::filesystem::create_directories(SystemPath(singer->dir), error);
  if (error) {
    Say(ArchiveFolderUnopenedText(ArchivePathText(singer->dir)));
    return;
  }
  window_->OpenPath(ArchivePathText(singer->dir));
}

void FollowController::OnOpenPage(const std::string& uid) {
  const follow::FollowedSinger* singer = Find(uid);
  if (singer == nullptr || window_ == nullptr) return;
  // FolderPage may first write the page from the folder's index under the folder's lock; no page
  // at all gives the no-page text.
  const std::optional<std::filesystem::path> page = FolderPage(singer->dir, uid);
  if (!page) {
    Say(kNoPageText);
    return;
  }
  window_->OpenPath(ArchivePathText(*page));
}

void FollowController::OnOpenRow(const std::string& uid) {
  // Only a followed uid opens an archive window.
  if (Find(uid) == nullptr) return;
  if (!OpenArchiveWindow(uid)) Say("这里不能打开存档窗口");
}

void FollowController::OnScheduleChanged(bool daily, int hour, int minute) {
  FollowScheduler& scheduler = ActiveFollowScheduler();
  // Hour and minute are clamped, so 25:70 becomes 23:59; unchecking removes the schedule instead
  // of installing one.
  const schedule::InstallResult result =
      daily ? scheduler.Install({.kind = schedule::Schedule::Kind::kDaily,
                                 .hour = std::clamp(hour, 0, 23),
                                 .minute = std::clamp(minute, 0, 59)})
            : scheduler.Remove();
  // An empty problem clears the error line. ShowSchedule reads the installed schedule back either
  // way, so the view shows what the system holds, not what was asked.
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
  // Closing while idle needs no question.
  if (!Syncing()) return true;
  // A refused question, or having no window, keeps the window open and the sync going.
  if (window_ == nullptr || !window_->Ask(kFollowWords.askStopAndClose)) return false;
  // The sync is stopped and its run-log line written before the window may close.
  StopAndJoin();
  return true;
}

void FollowController::OnClosed() {
  // window_ is cleared first so that the tick and run end inside StopAndJoin show nothing on the
  // closed window.
  window_ = nullptr;
  StopAndJoin();
  // The registry made this controller with make_unique and then released it, so it is forgotten
  // there and deleted here; nothing may use it after this.
  ForgetFollowController(this);
  delete this;
}

}  // namespace singrove
