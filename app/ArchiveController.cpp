/*
 * Turns the archive window's events into commands for the run's worker and, on each tick, passes
 * what the run reported to the presenter. A start takes the folder lock, clears the ended and
 * stopped flags and begins the worker. OnTick takes the feed's batch, hands it to the presenter
 * and gives it back to the feed, then ends the run on a start error, or once totals were told and
 * the worker is done. ended_, stopped_ and phase_ are shared by the handlers and decide which
 * commands they accept. OnClosed is the last call: it unregisters the controller and deletes it.
 */
#include "app/ArchiveController.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/ArchiveRegistry.h"
#include "app/ArchiveWindows.h"
#include "app/FolderPage.h"
#include "follow/FollowList.h"
#include "platform/files/AppFolders.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/FollowTexts.h"

namespace singrove {

void ArchiveController::CloseAll() {
  CloseArchiveWindows();
}

// uid_ is declared before presenter_, so the copy into uid_ is made before the string is moved
// into the presenter.
ArchiveController::ArchiveController(std::string uid) : uid_(uid), presenter_(std::move(uid)) {}

ArchiveController::~ArchiveController() = default;

void ArchiveController::Attach(ArchiveWindow* window) {
  window_ = window;
  presenter_.SetWindow(window);
  if (window_ == nullptr) return;
  // The profile title is not known until the run lists the works, so the heading starts with an
  // empty one; Apply sets it later.
  window_->SetHeading(uid_, "");
  ShowFollowing();
}

void ArchiveController::OnStart(const ArchiveChoices& choices) {
  if (Running() || window_ == nullptr) return;
  if (choices.folder.empty()) {
    presenter_.SayChooseAFolder();
    return;
  }
  // Waits for an earlier run's thread and lets go of its lock before folder_ changes, so only the
  // new folder's lock is held.
  worker_.Join();
  folderLock_.Release();
  folder_ = ArchivePathOf(choices.folder);
  // TakeFolder has already shown the reason when it fails.
  if (!TakeFolder()) return;
  // Kept so that a retry after a stop can begin a whole new run with the same settings.
  choices_ = choices;
  ended_ = false;
  stopped_ = false;
  finishedTotals_.reset();
  presenter_.Begin();
  SetPhase(ArchivePhase::kRunning);
  // The meter has just one point, so the speed shows 0 and no time left is known until a recording
  // is fetched.
  presenter_.ShowOverall(0, true);
  // For example, jobs of 0 become kFewestJobs, and anything above kMostJobs becomes kMostJobs.
  worker_.Begin({.uid = uid_,
                 .folder = folder_,
                 .jobs = std::clamp(choices.jobs, archive::kFewestJobs, archive::kMostJobs),
                 .tags = choices.tags});
}

void ArchiveController::OnPause() {
  if (!Running() || phase_ != ArchivePhase::kRunning) return;
  // Post queues the command for the worker's thread, or runs it here and restarts the thread if
  // the run ended meanwhile.
  worker_.Post([](archive::ArchiveRun& run) { run.Pause(); });
  SetPhase(ArchivePhase::kPaused);
}

void ArchiveController::OnResume() {
  if (!Running() || phase_ != ArchivePhase::kPaused) return;
  worker_.Post([](archive::ArchiveRun& run) { run.Resume(); });
  SetPhase(ArchivePhase::kRunning);
}

void ArchiveController::OnStop() {
  if (!Running()) return;
  // stopped_ is set before the request so that End's summary and OnRetry see it; the run's end
  // arrives later through OnTick.
  stopped_ = true;
  worker_.RequestStop();
  presenter_.SayStopping();
}

void ArchiveController::OnRetry(std::size_t row) {
  if (!presenter_.Failed(row)) return;
  if (!worker_.Begun() || stopped_) {  // a stopped run ends for good: a new one takes every failure
    OnStart(choices_);
    return;
  }
  // OnResume posts the resume first, so the worker applies it before the retry.
  if (phase_ == ArchivePhase::kPaused) OnResume();
  if (ended_) {  // the run goes on from its end
    // End and a start error both let go of the lock, so going on needs it again.
    if (!TakeFolder()) return;
    ended_ = false;
    SetPhase(ArchivePhase::kRunning);
  }
  worker_.Post([row](archive::ArchiveRun& run) { run.Retry(row); });
}

void ArchiveController::StopAndJoin() {
  if (Running()) {
    stopped_ = true;
    worker_.RequestStop();
  }
  // After the join the feed is free, so this tick takes every last report; End then runs and lets
  // go of the lock.
  worker_.Join();
  OnTick();
}

void ArchiveController::OnFollowChanged(bool followed, const ArchiveChoices& choices) {
  if (window_ == nullptr) return;
  const std::filesystem::path configuration = ConfigurationFolder();
  // The follow list has its own range, 1 to follow::kMostJobs, which differs from the archive
  // range.
  const follow::ChangeResult result =
      followed
          ? follow::Follow(configuration, {.uid = uid_,
                                           .dir = ArchivePathOf(choices.folder),
                                           .jobs = std::clamp(choices.jobs, 1, follow::kMostJobs),
                                           .tags = choices.tags})
          : follow::Unfollow(configuration, uid_);
  // Unfollowing a singer who was not followed counts as done.
  const bool done = result.status == follow::ChangeResult::Status::kDone ||
                    (!followed && result.status == follow::ChangeResult::Status::kNotFollowed);
  if (done) {
    window_->SetSummary(followed ? "已关注：每次同步都会更新这个文件夹" : "已取消关注");
    return;
  }
  // On failure the check box goes back to its state before the click.
  window_->SetFollowed(!followed);
  window_->SetSummary(result.status == follow::ChangeResult::Status::kFolderInUse
                          ? FollowFolderTakenText(result.otherUid)
                          : "不能写关注列表：" + result.message);
}

void ArchiveController::OnOpenPage(const std::string& folder) {
  if (window_ == nullptr) return;
  const std::optional<std::filesystem::path> page = FolderPage(ArchivePathOf(folder), uid_);
  if (page) {
    window_->OpenPage(ArchivePathText(*page));
  } else {
    window_->SetSummary(kNoPageText);
  }
}

void ArchiveController::ShowFollowing() {
  const follow::ListReading reading = follow::ReadFollowList(ConfigurationFolder());
  // The first entry with this uid sets the choices; with none, only the check box is cleared.
  for (const follow::FollowedSinger& singer : reading.list.singers) {
    if (singer.uid != uid_) continue;
    window_->SetChoices(
        {.folder = ArchivePathText(singer.dir), .jobs = singer.jobs, .tags = singer.tags});
    window_->SetFollowed(true);
    return;
  }
  window_->SetFollowed(false);
}

void ArchiveController::OnTick() {
  ArchiveFeed* feed = worker_.Feed();
  if (feed == nullptr) return;
  const bool done = worker_.Done();  // before the take: a run that ended has told everything
  std::optional<ArchiveChanges> taken = feed->TryTake();
  if (!taken) return;
  ArchiveChanges changes = std::move(*taken);
  // A run told to go on (a retry) after it ended tells its end again.
  if (changes.finished) finishedTotals_ = changes.finished;
  // Copied because changes is given back to the feed below and must not be read after that.
  const std::optional<std::string> startError = changes.startError;
  presenter_.Apply(changes);
  // Given back so that the worker's thread frees it.
  feed->GiveBack(std::move(changes));
  if (startError) {
    // A failed start leaves the thread finished, so it is joined, the lock is let go, and no
    // totals will come.
    worker_.Join();
    folderLock_.Release();
    ended_ = true;
    SetPhase(ArchivePhase::kEnded);
    presenter_.SayCannotStart(*startError);
    return;
  }
  // The catalogue report is sent after the run's last step, so waiting for Done as well as the
  // totals puts it into the summary.
  if (finishedTotals_ && done) {
    worker_.Join();
    // The exchange clears the totals, so a later tick cannot end the run twice.
    const archive::ArchiveTotals totals = *std::exchange(finishedTotals_, std::nullopt);
    End(totals);
    return;
  }
  // The meter is sampled every tick; speed and time left are shown only while running, not while
  // paused.
  if (Running()) presenter_.ShowProgress(worker_.BytesReceived(), phase_ == ArchivePhase::kRunning);
}

bool ArchiveController::TakeFolder() {
  std::error_code ignored;
  // Errors are ignored here, because TakeFolderLock reports a folder that cannot be used.
  std::filesystem::create_directories(folder_, ignored);
  const LockResult taken = TakeFolderLock(folderLock_, folder_);
  if (taken.status == LockResult::Status::kTaken) return true;
  if (taken.status == LockResult::Status::kHeld) {
    // A holder with this process's id is another archive window of this program.
    presenter_.SayFolderInUse(taken.holder.processId == CurrentProcessId());
  } else {
    presenter_.SayCannotStart(taken.reason);
  }
  return false;
}

void ArchiveController::End(const archive::ArchiveTotals& totals) {
  folderLock_.Release();
  ended_ = true;
  // Set without SetPhase because ShowEnd shows the ended phase itself.
  phase_ = ArchivePhase::kEnded;
  presenter_.ShowEnd(totals, stopped_, worker_.BytesReceived());
}

void ArchiveController::SetPhase(ArchivePhase phase) {
  phase_ = phase;
  presenter_.ShowPhase(phase);
}

bool ArchiveController::OnCloseRequested() {
  if (!Running()) return true;
  // When the person declines, the window stays open and the run goes on.
  if (!presenter_.AskToStopAndClose()) return false;
  StopAndJoin();
  return true;
}

void ArchiveController::OnClosed() {
  window_ = nullptr;
  presenter_.SetWindow(nullptr);
  worker_.RequestStop();
  worker_.Join();
  // Removed before the delete, so the registry never keeps a pointer to a deleted controller;
  // nothing may use this object after the next line.
  ArchiveRegistry::Remove(this);
  delete this;
}

}  // namespace singrove
