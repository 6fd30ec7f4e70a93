#include "app/ArchiveController.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/ArchiveWindows.h"
#include "platform/toolkit/Toolkit.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using archive::ArchiveItem;
using archive::ItemState;

// The windows open now.
std::vector<ArchiveController*>& Controllers() {
  static std::vector<ArchiveController*> controllers;
  return controllers;
}

ArchiveRowStatus RowStatus(ItemState state) {
  switch (state) {
    case ItemState::kQueued:
      return ArchiveRowStatus::kQueued;
    case ItemState::kResolving:
      return ArchiveRowStatus::kResolving;
    case ItemState::kWaiting:
      return ArchiveRowStatus::kWaiting;
    case ItemState::kDownloading:
      return ArchiveRowStatus::kDownloading;
    case ItemState::kRetryWaiting:
      return ArchiveRowStatus::kRetrying;
    case ItemState::kPresent:
      return ArchiveRowStatus::kPresent;
    case ItemState::kSaved:
      return ArchiveRowStatus::kSaved;
    case ItemState::kFailed:
      return ArchiveRowStatus::kFailed;
    case ItemState::kStopped:
      return ArchiveRowStatus::kStopped;
    case ItemState::kGone:
      return ArchiveRowStatus::kGone;
  }
  return ArchiveRowStatus::kQueued;
}

ArchiveRow RowOf(const ArchiveItem& item) {
  ArchiveRow row{.title = item.title,
                 .comments = item.comments,
                 .plays = item.plays,
                 .size = item.size,
                 .status = RowStatus(item.state),
                 .received = item.received,
                 .reason = item.reason};
  if (item.bytes > 0) row.size = item.bytes;
  return row;
}

// A path from the window's UTF-8 text.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

std::string Summary(const archive::ArchiveTotals& totals, bool stopped,
                    const std::vector<std::string>& listingProblems) {
  std::string summary = (stopped ? "已停止：" : "完成：") + std::string("已保存 ") +
                        std::to_string(totals.saved) + " 首，已存在 " +
                        std::to_string(totals.present) + " 首，失败 " +
                        std::to_string(totals.failed) + " 首";
  if (totals.gone > 0) summary += "，已下架 " + std::to_string(totals.gone) + " 首";
  if (stopped) summary += "；未完成的下载已保留，下次继续";
  if (!listingProblems.empty()) summary += "；列表没有读全：" + listingProblems.front();
  return summary;
}

}  // namespace

bool ArchiveController::Open(const std::string& uid) {
  for (ArchiveController* open : Controllers()) {
    if (open->uid_ == uid && open->window_ != nullptr) {
      open->window_->Raise();
      return true;
    }
  }
  Toolkit* toolkit = ActiveToolkit();
  if (toolkit == nullptr) return false;
  auto controller = std::unique_ptr<ArchiveController>(new ArchiveController(uid));
  controller->window_ = toolkit->OpenArchiveWindow(uid, controller.get());
  if (controller->window_ == nullptr) return false;
  controller->window_->SetHeading(uid, "");
  Controllers().push_back(controller.release());
  return true;
}

void ArchiveController::CloseAll() {
  const std::vector<ArchiveController*> open = Controllers();
  for (ArchiveController* controller : open) {
    controller->StopAndJoin();
    if (controller->window_ != nullptr) controller->window_->Close();
  }
}

ArchiveController::ArchiveController(std::string uid) : uid_(std::move(uid)) {}

bool OpenArchiveWindow(const std::string& uid) {
  return ArchiveController::Open(uid);
}

void CloseArchiveWindows() {
  ArchiveController::CloseAll();
}

ArchiveController::~ArchiveController() {
  if (run_) run_->RequestStop();
  Join();
}

void ArchiveController::OnStart(const ArchiveChoices& choices) {
  if (Running() || window_ == nullptr) return;
  const fs::path folder = PathOf(choices.folder);
  if (choices.folder.empty()) {
    window_->SetSummary("请先选择保存的文件夹");
    return;
  }
  for (const ArchiveController* other : Controllers()) {
    if (other != this && other->Running() && SameFolder(other->folder_, folder)) {
      window_->SetSummary("另一个存档正在保存到这个文件夹，不能同时开始");
      return;
    }
  }
  Join();
  choices_ = choices;
  folder_ = folder;
  states_.clear();
  worksCount_ = 0;
  endedCount_ = 0;
  fetched_ = 0;
  listingProblems_.clear();
  ended_ = false;
  stopped_ = false;
  finishedTotals_.reset();
  bytesReceived_ = 0;
  window_->ClearRows();
  window_->SetSummary("");
  feed_ = std::make_unique<ArchiveFeed>();
  run_ = std::make_unique<archive::ArchiveRun>(
      archive::ArchiveOptions{
          .uid = uid_,
          .folder = folder,
          .jobs = std::clamp(choices.jobs, archive::kFewestJobs, archive::kMostJobs),
          .tags = choices.tags},
      feed_.get());
  meter_.Begin(ArchiveMeter::Clock::now());
  SetPhase(ArchivePhase::kRunning);
  ShowOverall();
  StartWorker(false);
}

void ArchiveController::OnPause() {
  if (!Running() || phase_ != ArchivePhase::kRunning) return;
  Post([](archive::ArchiveRun& run) { run.Pause(); });
  SetPhase(ArchivePhase::kPaused);
}

void ArchiveController::OnResume() {
  if (!Running() || phase_ != ArchivePhase::kPaused) return;
  Post([](archive::ArchiveRun& run) { run.Resume(); });
  SetPhase(ArchivePhase::kRunning);
}

void ArchiveController::OnStop() {
  if (!Running()) return;
  stopped_ = true;
  run_->RequestStop();
  if (window_ != nullptr) window_->SetSummary("正在停止…");
}

void ArchiveController::OnRetry(std::size_t row) {
  if (row >= states_.size() || states_[row] != ItemState::kFailed) return;
  if (!run_ || stopped_) {  // a stopped run ends for good: a new one takes every failure again
    OnStart(choices_);
    return;
  }
  if (phase_ == ArchivePhase::kPaused) OnResume();
  if (ended_) {
    Join();
    run_->Retry(row);
    ended_ = false;
    SetPhase(ArchivePhase::kRunning);
    StartWorker(true);
    return;
  }
  Post([row](archive::ArchiveRun& run) { run.Retry(row); });
}

void ArchiveController::Post(std::function<void(archive::ArchiveRun&)> command) {
  {
    const std::lock_guard lock(commandsMutex_);
    if (!workerDone_) {
      commands_.push_back(std::move(command));
      return;
    }
  }
  // The run ended meanwhile: it is this thread's until it starts again.
  Join();
  command(*run_);
  StartWorker(true);
}

void ArchiveController::StartWorker(bool started) {
  Join();
  {
    const std::lock_guard lock(commandsMutex_);
    workerDone_ = false;
  }
  worker_ = std::thread([this, started] { Work(started); });
}

void ArchiveController::Work(bool started) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kStepWait = std::chrono::milliseconds(20);
  constexpr auto kPublishEvery = std::chrono::milliseconds(100);
  if (!started) {
    std::string error;
    if (!run_->Start(&error)) {
      feed_->OnStartFailed(error);
      const std::lock_guard lock(commandsMutex_);
      workerDone_ = true;
      return;
    }
  }
  Clock::time_point published{};
  for (;;) {
    std::vector<std::function<void(archive::ArchiveRun&)>> commands;
    {
      const std::lock_guard lock(commandsMutex_);
      commands.swap(commands_);
    }
    for (const auto& command : commands) command(*run_);
    const bool more = run_->Step(kStepWait);
    const Clock::time_point now = Clock::now();
    if (!more || now - published >= kPublishEvery) {
      bytesReceived_ = run_->Totals().bytesReceived;
      published = now;
    }
    if (!more) {
      const std::lock_guard lock(commandsMutex_);
      if (commands_.empty()) {
        workerDone_ = true;
        return;
      }
    }
  }
}

void ArchiveController::Join() {
  if (worker_.joinable()) worker_.join();
}

void ArchiveController::StopAndJoin() {
  if (run_ && !ended_) {
    stopped_ = true;
    run_->RequestStop();
  }
  Join();
  OnTick();
}

void ArchiveController::OnTick() {
  if (!feed_) return;
  bool workerDone = false;  // before the take: a run that ended has told everything
  {
    const std::lock_guard lock(commandsMutex_);
    workerDone = workerDone_;
  }
  std::optional<ArchiveChanges> taken = feed_->TryTake();
  if (!taken) return;
  ArchiveChanges changes = std::move(*taken);
  // A run told to go on (a retry) after it ended tells its end again.
  if (changes.finished) finishedTotals_ = changes.finished;
  const std::optional<std::string> startError = changes.startError;
  Apply(changes);
  if (feed_) feed_->GiveBack(std::move(changes));
  if (startError) {
    Join();
    ended_ = true;
    SetPhase(ArchivePhase::kEnded);
    if (window_ != nullptr) window_->SetSummary("不能开始：" + *startError);
    return;
  }
  if (finishedTotals_ && workerDone) {
    Join();
    const archive::ArchiveTotals totals = *finishedTotals_;
    finishedTotals_.reset();
    End(totals);
    return;
  }
  if (Running()) {
    meter_.Sample(ArchiveMeter::Clock::now(), bytesReceived_, fetched_);
    ShowOverall();
  }
}

void ArchiveController::Apply(const ArchiveChanges& changes) {
  if (window_ == nullptr) return;
  if (changes.listing) {
    worksCount_ = static_cast<std::size_t>(std::max(changes.listing->worksCount, 0));
    listingProblems_ = changes.listing->problems;
    window_->SetHeading(uid_, changes.listing->profileTitle);
  }
  const auto note = [this](std::size_t index, ItemState state) {
    const ItemState before = states_[index];
    if (before == state) return;
    if (archive::Ended(before)) --endedCount_;
    if (archive::Ended(state)) ++endedCount_;
    const bool fetchedNow = state == ItemState::kSaved || state == ItemState::kFailed;
    const bool fetchedBefore = before == ItemState::kSaved || before == ItemState::kFailed;
    if (fetchedNow && !fetchedBefore) ++fetched_;
    if (fetchedBefore && !fetchedNow && fetched_ > 0) --fetched_;
    states_[index] = state;
  };

  std::size_t first = 0;
  std::vector<ArchiveRow> batch;
  const auto flush = [&] {
    if (!batch.empty()) window_->ChangeRows(first, batch);
    batch.clear();
  };
  for (const auto& [index, item] : changes.changed) {
    if (index >= states_.size()) continue;
    note(index, item.state);
    if (batch.empty() || index != first + batch.size()) {
      flush();
      first = index;
    }
    batch.push_back(RowOf(item));
  }
  flush();

  if (!changes.added.empty() && changes.firstAdded == states_.size()) {
    std::vector<ArchiveRow> rows;
    rows.reserve(changes.added.size());
    for (const ArchiveItem& item : changes.added) {
      states_.push_back(ItemState::kQueued);
      note(states_.size() - 1, item.state);
      rows.push_back(RowOf(item));
    }
    window_->AddRows(rows);
  }
}

void ArchiveController::ShowOverall() {
  if (window_ == nullptr) return;
  const std::size_t total = std::max(states_.size(), worksCount_);
  ArchiveOverall overall{.done = endedCount_, .total = total, .bytes = bytesReceived_};
  if (Running() && phase_ == ArchivePhase::kRunning) {
    overall.bytesPerSecond = meter_.BytesPerSecond();
    overall.secondsLeft = meter_.SecondsLeft(total - std::min(total, endedCount_));
  }
  window_->SetOverall(overall);
}

void ArchiveController::End(const archive::ArchiveTotals& totals) {
  ended_ = true;
  SetPhase(ArchivePhase::kEnded);
  ShowOverall();
  if (window_ != nullptr) window_->SetSummary(Summary(totals, stopped_, listingProblems_));
}

void ArchiveController::SetPhase(ArchivePhase phase) {
  phase_ = phase;
  if (window_ != nullptr) window_->SetPhase(phase);
}

bool ArchiveController::OnCloseRequested() {
  if (!Running()) return true;
  if (window_ != nullptr &&
      !window_->Ask("存档正在进行。要停止并关闭吗？\n未完成的下载会保留，下次从断点继续。")) {
    return false;
  }
  StopAndJoin();
  return true;
}

void ArchiveController::OnClosed() {
  window_ = nullptr;
  if (run_) run_->RequestStop();
  Join();
  std::vector<ArchiveController*>& open = Controllers();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  delete this;
}

}  // namespace singrove
