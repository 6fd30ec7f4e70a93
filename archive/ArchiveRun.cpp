/*
 * Drives one archive run as a loop: Step takes finished disk work, lets Schedule start listing,
 * song-page and audio requests, then Pass waits on the session, the disk workers or a sleep and
 * hands each ended transfer to Finish. Finish looks the transfer id up in tasks_ and routes its
 * result by the task's kind, with parts_ holding the partial file of each running audio download.
 * List pages are read only after the next page's request is on its way. Over decides the end: no
 * disk work pending, and either a stop with no tasks left, or the listing read with every
 * recording ended.
 */
#include "archive/ArchiveRun.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "archive/ArchiveRequests.h"
#include "text/Gbk.h"

namespace singrove::archive {
namespace {

using Clock = std::chrono::steady_clock;

// Files finished at once: flushes made side by side share the file system's journal commits.
constexpr int kDiskThreads = 8;

// The most recordings made room for at once, whatever number of works the profile announces.
constexpr std::size_t kMostAnnounced = 1 << 15;

}  // namespace

// folder_ and listing_ read options_ after the move, so options_ must stay declared before them.
ArchiveRun::ArchiveRun(ArchiveOptions options, ArchiveObserver* observer)
    : options_(std::move(options)),
      observer_(observer),
      folder_(options_.folder, options_.uid),
      listing_(options_.uid) {}

ArchiveRun::~ArchiveRun() = default;

bool ArchiveRun::Start(std::string* error) {
  // When the folder fails no session is made, so a later Step returns false at once.
  if (!folder_.Open(error)) return false;
  session_ = net::Session::Create(
      {.handEventsToWindow = false, .maxBytesPerSecond = options_.maxBytesPerSecond});
  if (!session_) {
    *error = "the network library could not be started";
    return false;
  }
  // Each disk completion wakes the session, so a Session::Step waiting on transfers returns and
  // TakeDiskWork sees the result without waiting out the full wait.
  disk_ = std::make_unique<DiskWorkers>(&folder_.Writer(), kDiskThreads,
                                        [session = session_.get()] { session->Wake(); });
  return true;
}

bool ArchiveRun::Run(std::string* error) {
  if (!Start(error)) return false;
  // Each Step waits at most 100 ms; the loop ends only when Step reports the run over.
  while (Step(std::chrono::milliseconds(100))) {
  }
  return true;
}

void ArchiveRun::RequestStop() {
  stop_ = true;
  if (session_) session_->Wake();
}

void ArchiveRun::SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
  options_.maxBytesPerSecond = bytesPerSecond;
  if (session_) session_->SetMaxBytesPerSecond(bytesPerSecond);
}

std::uint64_t ArchiveRun::ConnectionsOpened() const {
  return session_ ? session_->ConnectionsOpened() : 0;
}

bool ArchiveRun::Step(std::chrono::milliseconds maxWait) {
  if (finished_ || !session_) return false;
  // Disk results are taken first, so items they ended are counted before Schedule and Over look at
  // them.
  TakeDiskWork();
  if (!stop_) {
    Schedule();
    if (!Over()) {
      Pass(maxWait);
      // Scheduling again after the pass starts work for the slots that finished transfers just
      // freed.
      Schedule();
    }
  }
  if (stop_) StopEverything();
  if (!Over()) return true;
  // finished_ makes OnFinished come once; Retry clears it so the run can go on.
  finished_ = true;
  if (observer_) observer_->OnFinished(Totals());
  return false;
}

void ArchiveRun::Pass(std::chrono::milliseconds maxWait) {
  std::chrono::milliseconds wait = maxWait;
  if (const auto due = NextDue()) {
    const auto untilDue =
        std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now());
    // For example, a retry due in 40 ms with maxWait 100 ms waits 40 ms; one already past waits 0;
    // one due in 500 ms waits 100 ms.
    wait = std::clamp(untilDue, std::chrono::milliseconds(0), maxWait);
  }
  if (session_->RunningCount() > 0 || !tasks_.empty()) {
    for (const net::TransferId id : session_->Step(wait)) Finish(id);
    ReadListPages();
  } else if (disk_->Pending()) {
    disk_->WaitForDone(wait);
  } else if (wait.count() > 0) {
    std::this_thread::sleep_for(wait);
  }
  TakeDiskWork();
}

void ArchiveRun::StopEverything() {
  if (!stopping_) {
    stopping_ = true;
    session_->CancelAll();
    FinishWaiting();  // without their track numbers: the listing is not over
  }
  while (!Over()) {
    // Sampled before the pass, so a transfer ending during it gets its Finish before the leftovers
    // below are ended.
    const bool running = session_->RunningCount() > 0;
    Pass(std::chrono::milliseconds(10));
    if (running || session_->RunningCount() > 0 || tasks_.empty()) continue;
    // Requests the session no longer runs and never told of: their items end here.
    for (const auto& [id, task] : tasks_) {
      if (task.kind != TaskKind::kListing) End(task.item, ItemState::kStopped);
    }
    tasks_.clear();
    parts_.clear();
  }
}

bool ArchiveRun::Over() const {
  if (disk_->Pending()) return false;
  // After a stop the listing and queued items no longer matter; only tasks and disk work must
  // drain.
  if (stop_) return tasks_.empty();
  return ListingRead() && goneMarked_ && tasks_.empty() && waitingRecords_.empty() &&
         ended_ == recordings_.size();
}

std::optional<Clock::time_point> ArchiveRun::NextDue() const {
  std::optional<Clock::time_point> next = listing_.DueAt();
  // The counter spares the scan over every recording when no retry waits.
  if (retryWaiting_ == 0) return next;
  for (const Recording& recording : recordings_) {
    if (recording.item.state == ItemState::kRetryWaiting && (!next || recording.dueAt < *next)) {
      next = recording.dueAt;
    }
  }
  return next;
}

void ArchiveRun::Schedule() {
  const Clock::time_point now = Clock::now();
  AddWaitingRecords(ListingRead());
  for (std::size_t k = 0; k < recordings_.size() && retryWaiting_ > 0; ++k) {
    const Recording& recording = recordings_[k];
    if (recording.item.state != ItemState::kRetryWaiting || recording.dueAt > now) continue;
    // A retry resumes either at its song page or straight at its audio, by the state it saved.
    const ItemState next = recording.resumeAs;
    (next == ItemState::kQueued ? songPageQueue_ : audioQueue_).push_back(k);
    Change(k, next);
  }
  // Due retries are still moved to their queues while paused, but nothing new starts.
  if (paused_) return;
  StartListingRequest();
  if (ListingRead() && !goneMarked_) MarkGone();
  const auto jobs = static_cast<std::size_t>(options_.jobs);
  while (resolving_ < jobs && !songPageQueue_.empty()) {
    const std::size_t index = songPageQueue_.front();
    songPageQueue_.pop_front();
    // Entries whose item left kQueued since it was queued are dropped without starting anything.
    if (recordings_[index].item.state == ItemState::kQueued) StartSongPage(index);
  }
  while (downloading_ < jobs && !audioQueue_.empty()) {
    const std::size_t index = audioQueue_.front();
    // The head blocks the whole queue while its index line is unwritten, so downloads start in
    // queue order.
    if (recordings_[index].binding == Binding::kAsked) break;  // its line is on its way
    audioQueue_.pop_front();
    if (recordings_[index].item.state == ItemState::kWaiting) StartAudio(index);
  }
}

void ArchiveRun::StartListingRequest() {
  if (const std::optional<Text> url = listing_.NextRequest(Clock::now())) {
    // Listing requests do not count against the jobs cap.
    tasks_[session_->Start(PageRequest(*url))] = {TaskKind::kListing};
  }
}

void ArchiveRun::StartSongPage(std::size_t index) {
  const Text url = Gbk(recordings_[index].item.songPage);
  tasks_[session_->Start(PageRequest(url))] = {TaskKind::kSongPage, index};
  ++resolving_;
  Change(index, ItemState::kResolving);
}

void ArchiveRun::StartAudio(std::size_t index) {
  Recording& recording = recordings_[index];
  ArchiveItem& item = recording.item;
  if (recording.binding == Binding::kFailed) {
    Fail(index, "the index cannot be written");
    return;
  }
  // The partial file may already hold bytes from an earlier attempt; those are sent as heldBytes,
  // with the saved validator, so the download resumes.
  const std::shared_ptr<PartFile> part = PartFile::Open(folder_.PartialPathOf(item.file));
  if (!part) {
    Fail(index, "the file '" + item.file + std::string(kPartialExtension) + "' cannot be written");
    return;
  }
  net::TransferRequest request = AudioRequest(recording.playUrl);
  request.heldBytes = part->Held();
  if (request.heldBytes > 0) request.validator = recording.validator;
  request.sink = part;
  // A large download reaches the disk as it arrives, not all at its end.
  part->OnUnflushed(
      [disk = disk_.get(), weak = std::weak_ptr<PartFile>(part)] { disk->FlushSoFar(weak); });
  request.onProgress = [this, index, part](const net::TransferProgress& progress) {
    ArchiveItem& changed = recordings_[index].item;
    changed.received = part->Held();
    if (progress.announced && !part->Discarded()) {
      // For example, resuming at 1,000,000 held bytes with 2,000,000 announced gives a size of
      // 3,000,000; skipped when the part reports Discarded.
      changed.size = progress.offset + *progress.announced;
    }
    if (observer_) observer_->OnItemChanged(index, changed);
  };
  const net::TransferId id = session_->Start(std::move(request));
  // Attached after Start because the transfer id exists only then.
  part->Attach(session_.get(), id);
  tasks_[id] = {TaskKind::kAudio, index};
  parts_[id] = part;
  ++downloading_;
  item.received = part->Held();
  Change(index, ItemState::kDownloading);
}

void ArchiveRun::Finish(net::TransferId id) {
  const auto found = tasks_.find(id);
  // Ids no longer in tasks_, such as those cleared on stop, are ignored; the task is erased even
  // when the session has no result for it.
  if (found == tasks_.end()) return;
  const Task task = found->second;
  tasks_.erase(found);
  std::optional<net::TransferResult> result = session_->Take(id);
  if (!result) return;
  switch (task.kind) {
    case TaskKind::kListing:
      FinishListing(std::move(*result));
      break;
    case TaskKind::kSongPage:
      FinishSongPage(task.item, std::move(*result));
      break;
    case TaskKind::kAudio: {
      const std::shared_ptr<PartFile> part = std::move(parts_[id]);
      parts_.erase(id);
      FinishAudio(task.item, part, std::move(*result));
      break;
    }
  }
}

void ArchiveRun::FinishListing(net::TransferResult result) {
  bool changed = false;
  std::optional<ArchiveListing::ListPage> page = listing_.Take(std::move(result), &changed);
  // The next list page is requested before this one is stored, so its transfer overlaps the
  // reading.
  if (!paused_ && !stop_) StartListingRequest();
  if (page) unreadPages_.push_back(std::move(*page));
  if (changed && recordings_.empty()) {
    // Reserved once, at the first change: a negative works count gives 0, and any count is capped
    // at 32768.
    recordings_.reserve(std::min(
        static_cast<std::size_t>(std::max(listing_.Status().worksCount, 0)), kMostAnnounced));
  }
  listingChanged_ = listingChanged_ || changed;
}

void ArchiveRun::ReadListPages() {
  if (unreadPages_.empty() && !listingChanged_) return;
  // The transfers move on first: the next page's request goes out, and is on its way while these
  // are read.
  for (const net::TransferId id : session_->Step(std::chrono::milliseconds(0))) Finish(id);
  for (const ArchiveListing::ListPage& page : std::exchange(unreadPages_, {})) {
    std::vector<ListRecord> records = listing_.Read(page);
    waitingRecords_.insert(waitingRecords_.end(), std::make_move_iterator(records.begin()),
                           std::make_move_iterator(records.end()));
  }
  AddWaitingRecords(ListingRead());
  if (std::exchange(listingChanged_, false) && observer_) observer_->OnListing(listing_.Status());
}

bool ArchiveRun::ListingRead() const {
  return listing_.Over() && unreadPages_.empty();
}

void ArchiveRun::AddWaitingRecords(bool wait) {
  // Records stay waiting until the folder's index is read, so each listed record is matched
  // against it.
  if (waitingRecords_.empty() || !folder_.Read(wait)) return;
  const std::vector<ListRecord> records = std::move(waitingRecords_);
  waitingRecords_.clear();
  for (const ListRecord& record : records) AddListed(record);
}

void ArchiveRun::Pause() {
  if (paused_ || !session_) return;
  paused_ = true;
  // Cancelled tasks stay in tasks_; their results come through Finish on later passes.
  for (const auto& [id, task] : tasks_) session_->Cancel(id);
}

void ArchiveRun::Resume() {
  paused_ = false;
}

void ArchiveRun::Retry(std::size_t index) {
  // Only failed items retry; out-of-range indexes are ignored, and the retry starts over at the
  // song page.
  if (index >= recordings_.size() || recordings_[index].item.state != ItemState::kFailed) return;
  recordings_[index].item.retries = 0;
  recordings_[index].item.reason.clear();
  songPageQueue_.push_back(index);
  Change(index, ItemState::kQueued);
  finished_ = false;
}

ArchiveTotals ArchiveRun::Totals() const {
  ArchiveTotals totals;
  for (const Recording& recording : recordings_) {
    const ItemState state = recording.item.state;
    // Every state but kGone counts as listed.
    totals.listed += state == ItemState::kGone ? 0 : 1;
    totals.saved += state == ItemState::kSaved ? 1 : 0;
    totals.present += state == ItemState::kPresent ? 1 : 0;
    totals.failed += state == ItemState::kFailed ? 1 : 0;
    totals.gone += state == ItemState::kGone ? 1 : 0;
    totals.stopped += state == ItemState::kStopped ? 1 : 0;
  }
  totals.bytesReceived = bytesReceived_;
  totals.suspicious = suspicious_;
  // Bytes of downloads still running are added from the session's live progress.
  for (const auto& [id, part] : parts_) {
    totals.bytesReceived += session_->Progress(id).received;
  }
  return totals;
}

bool ArchiveRun::Complete() const {
  // A stop, a suspicious listing or any listing problem rules completeness out before the items
  // are checked.
  if (!listing_.Status().finished || !listing_.Status().problems.empty() || stop_ || suspicious_) {
    return false;
  }
  return std::all_of(recordings_.begin(), recordings_.end(), [](const Recording& recording) {
    const ItemState state = recording.item.state;
    return state == ItemState::kSaved || state == ItemState::kPresent || state == ItemState::kGone;
  });
}

}  // namespace singrove::archive
