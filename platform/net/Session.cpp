#include "platform/net/Session.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/events/EventHook.h"
#include "platform/net/CurlGlobal.h"
#include "platform/net/Job.h"
#include "platform/net/StopRequest.h"
#include "platform/net/WebAddress.h"

namespace singrove::net {
namespace {

// One pass of the loop reads for about this long at most: while data keeps coming, libcurl would
// otherwise read up to 100 pieces for every running transfer before the window gets its events.
constexpr std::chrono::milliseconds kPassBudget{8};

// When the window last got its events from a wait of the engine on this thread. The cadence is
// the thread's, not one wait's: waits that follow one another (one per step of an exchange, one
// per finished transfer) do not each start the count again.
std::chrono::steady_clock::time_point& LastEventsHanded() {
  thread_local std::chrono::steady_clock::time_point last{};
  return last;
}

}  // namespace

// The multi-handle loop of one session.
class Session::Loop {
 public:
  using Clock = std::chrono::steady_clock;

  Loop(CurlMulti multi, SessionOptions options)
      : multi_(std::move(multi)), options_(options), owner_(std::this_thread::get_id()) {}
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  ~Loop() {
    for (auto& [id, job] : jobs_)
      if (!job->result) Finish(*job, CURLE_ABORTED_BY_CALLBACK, TransferOutcome::kCancelled);
  }

  TransferId Start(TransferRequest request) {
    const TransferId id = nextId_++;
    auto owned = std::make_unique<Job>(id, std::move(request));
    Job& job = *owned;
    jobs_.emplace(id, std::move(owned));
    if (!IsWebAddress(job.request.url)) {
      Finish(job, CURLE_URL_MALFORMAT, TransferOutcome::kBadAddress);
    } else if (!Launch(job)) {
      Finish(job, CURLE_FAILED_INIT, TransferOutcome::kFailed);
    } else {
      Rebalance();
    }
    return id;
  }

  void Cancel(TransferId id) {
    {
      const std::lock_guard lock(cancelMutex_);
      cancels_.push_back(id);
    }
    if (!OnOwnerThread()) {
      curl_multi_wakeup(multi_.get());
    } else if (insidePerform_) {
      // Called from a sink: its transfer takes no more bytes and ends when the pass returns.
      const auto found = jobs_.find(id);
      if (found != jobs_.end() && !found->second->decided)
        found->second->decided = TransferOutcome::kCancelled;
    } else {
      ApplyCancels();
    }
  }

  void CancelAll() {
    cancelAll_ = true;
    if (OnOwnerThread() && !insidePerform_) {
      ApplyCancels();
    } else {
      curl_multi_wakeup(multi_.get());
    }
  }

  void Wake() { curl_multi_wakeup(multi_.get()); }

  bool RunUntil(const std::function<bool()>& done) {
    Clock::time_point& lastEvents = LastEventsHanded();
    for (;;) {
      Pass();
      if (done()) return true;
      if (running_ == 0) return done();
      auto now = Clock::now();
      if (options_.handEventsToWindow && now - lastEvents >= kEventCadence) {
        ProcessPendingEvents();
        // Time the window spent on its events is no silence of the peer.
        const auto after = Clock::now();
        for (auto& [id, job] : jobs_) job->lastActivity += after - now;
        lastEvents = after;
        continue;
      }
      auto wait = kEventCadence;
      if (options_.handEventsToWindow)
        wait = std::chrono::duration_cast<std::chrono::milliseconds>(lastEvents + kEventCadence -
                                                                     now) +
               std::chrono::milliseconds(1);
      Poll(wait);
    }
  }

  std::vector<TransferId> WaitForAny() {
    RunUntil([this] { return !finished_.empty(); });
    return std::exchange(finished_, {});
  }

  std::vector<TransferId> Step(std::chrono::milliseconds maxWait) {
    Pass();
    if (finished_.empty() && running_ > 0 && maxWait.count() > 0) {
      Poll(maxWait);
      Pass();
    }
    return std::exchange(finished_, {});
  }

  bool Running(TransferId id) const {
    const Job* job = Find(id);
    return job && !job->result;
  }
  std::size_t RunningCount() const { return running_; }

  TransferProgress Progress(TransferId id) const {
    const Job* job = Find(id);
    if (!job) return TransferProgress{.phase = TransferPhase::kFinished};
    return job->progress;
  }

  const ResponseHead& Head(TransferId id) const {
    static const ResponseHead kNone;
    const Job* job = Find(id);
    return job ? job->head : kNone;
  }

  std::optional<TransferResult> Take(TransferId id) {
    const auto found = jobs_.find(id);
    if (found == jobs_.end() || !found->second->result) return std::nullopt;
    std::optional<TransferResult> result = std::move(found->second->result);
    jobs_.erase(found);
    return result;
  }

  void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
    options_.maxBytesPerSecond = bytesPerSecond;
    Rebalance();
  }

  std::uint64_t ConnectionsOpened() const { return connectionsOpened_; }

 private:
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }

  const Job* Find(TransferId id) const {
    const auto found = jobs_.find(id);
    return found == jobs_.end() ? nullptr : found->second.get();
  }

  // Each running transfer's share of the session's rate cap; 0: no cap.
  long Share() const {
    if (options_.maxBytesPerSecond == 0 || running_ == 0) return 0;
    return static_cast<long>(std::max<std::uint64_t>(options_.maxBytesPerSecond / running_, 1));
  }

  void Rebalance() {
    const long share = Share();
    for (auto& [id, job] : jobs_)
      if (job->attached)
        curl_easy_setopt(job->easy.get(), CURLOPT_MAX_RECV_SPEED_LARGE,
                         static_cast<curl_off_t>(share));
  }

  bool Launch(Job& job) {
    job.passEnds = &passEnds_;
    if (!job.Configure(Share())) return false;
    if (curl_multi_add_handle(multi_.get(), job.easy.get()) != CURLM_OK) return false;
    job.attached = true;
    ++running_;
    return true;
  }

  void Detach(Job& job) {
    if (!job.attached) return;
    curl_multi_remove_handle(multi_.get(), job.easy.get());
    job.attached = false;
    --running_;
  }

  // Ends a transfer: its result in the program's terms, its handle released (its connection
  // stays with the session), its receiver told.
  void Finish(Job& job, CURLcode code, std::optional<TransferOutcome> decided = std::nullopt) {
    if (job.result) return;
    if (decided && !job.decided) job.decided = decided;
    if (job.easy) {
      if (!job.progress.requestSent && job.connected) job.progress.requestSent = job.RequestWentOut();
      long connects = 0;
      curl_easy_getinfo(job.easy.get(), CURLINFO_NUM_CONNECTS, &connects);
      connectionsOpened_ += static_cast<std::uint64_t>(std::max(connects, 0L));
    }
    if (code == CURLE_OK && job.head.status != 0) job.progress.headComplete = true;
    Detach(job);
    TransferResult result;
    result.outcome = OutcomeOf(code, job);
    result.head = job.head;
    result.received = job.progress.received;
    result.offset = job.progress.offset;
    result.body = std::move(job.body);
    if (result.outcome == TransferOutcome::kTimedOut) {
      result.limit = job.decidedLimit.count() > 0 ? job.decidedLimit : job.request.limits.connect;
    } else if (result.outcome == TransferOutcome::kStalled) {
      result.limit = job.request.limits.lowSpeedWindow;
    }
    result.detail = job.error;
    job.easy.reset();
    job.headerList.reset();
    job.progress.phase = TransferPhase::kFinished;
    job.result = std::move(result);
    finished_.push_back(job.id);
    if (job.request.sink) {
      try {
        job.request.sink->End(*job.result);
      } catch (...) {
      }
    }
    Report(job);
    Rebalance();
  }

  // Makes the attempt again for the whole body, after the answer refused the held bytes.
  void StartOver(Job& job) {
    Detach(job);
    job.rangeDropped = true;
    job.ForgetResponse();
    if (!Launch(job)) Finish(job, CURLE_FAILED_INIT, TransferOutcome::kFailed);
  }

  void ApplyCancels() {
    std::vector<TransferId> ids;
    bool all = false;
    {
      const std::lock_guard lock(cancelMutex_);
      ids.swap(cancels_);
      all = cancelAll_.exchange(false);
    }
    if (all || ProgramStopRequested()) {
      for (auto& [id, job] : jobs_) Finish(*job, CURLE_ABORTED_BY_CALLBACK, TransferOutcome::kCancelled);
    }
    for (TransferId id : ids) {
      const auto found = jobs_.find(id);
      if (found != jobs_.end())
        Finish(*found->second, CURLE_ABORTED_BY_CALLBACK, TransferOutcome::kCancelled);
    }
  }

  // One pass of the loop: moves every transfer as far as the network lets it without waiting,
  // ends what finished, ran silent too long or was cancelled, and tells progress.
  void Pass() {
    ApplyCancels();
    if (running_ == 0) return;
    int stillRunning = 0;
    insidePerform_ = true;
    passEnds_ = Clock::now() + kPassBudget;
    const CURLMcode performed = curl_multi_perform(multi_.get(), &stillRunning);
    passEnds_ = Clock::time_point::max();
    insidePerform_ = false;
    Resume();
    if (performed != CURLM_OK) {
      for (auto& [id, job] : jobs_) Finish(*job, CURLE_RECV_ERROR, TransferOutcome::kFailed);
      return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* data = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
      Job& job = *static_cast<Job*>(data);
      const CURLcode code = message->data.result;
      if (job.startOver) {
        StartOver(job);
      } else {
        Finish(job, code);
      }
    }
    ApplyCancels();
    const auto now = Clock::now();
    for (auto& [id, job] : jobs_) {
      if (!job->attached) continue;
      job->NoteProgress(now);
      if (job->IdleTooLong(now)) {
        job->decidedLimit = job->IdleLimit();
        Finish(*job, CURLE_OPERATION_TIMEDOUT, TransferOutcome::kTimedOut);
        continue;
      }
      Report(*job);
    }
  }

  // Lets the transfers that stopped reading for the pass's budget read again in the next pass.
  void Resume() {
    for (auto& [id, job] : jobs_) {
      if (!job->paused || !job->attached) continue;
      job->paused = false;
      curl_easy_pause(job->easy.get(), CURLPAUSE_CONT);
    }
  }

  void Report(Job& job) {
    if (!job.request.onProgress) return;
    const TransferProgress& now = job.progress;
    const TransferProgress& told = job.reported;
    if (now.phase == told.phase && now.received == told.received &&
        now.announced == told.announced && now.headComplete == told.headComplete &&
        now.requestSent == told.requestSent && now.offset == told.offset)
      return;
    job.reported = now;
    job.request.onProgress(now);
  }

  void Poll(std::chrono::milliseconds wait) {
    const int ms = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 1000));
    curl_multi_poll(multi_.get(), nullptr, 0, ms, nullptr);
  }

  CurlMulti multi_;  // declared first, so it goes after every job that it held
  Clock::time_point passEnds_ = Clock::time_point::max();
  SessionOptions options_;
  std::thread::id owner_;
  std::map<TransferId, std::unique_ptr<Job>> jobs_;
  TransferId nextId_ = 1;
  std::size_t running_ = 0;
  std::vector<TransferId> finished_;  // since the last WaitForAny or Step
  std::uint64_t connectionsOpened_ = 0;
  bool insidePerform_ = false;
  std::mutex cancelMutex_;
  std::vector<TransferId> cancels_;
  std::atomic<bool> cancelAll_{false};
};

std::unique_ptr<Session> Session::Create(SessionOptions options) {
  if (!CurlReady()) return nullptr;
  CurlMulti multi(curl_multi_init());
  if (!multi) return nullptr;
  return std::unique_ptr<Session>(
      new Session(std::make_unique<Loop>(std::move(multi), options)));
}

Session::Session(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
Session::~Session() = default;

TransferId Session::Start(TransferRequest request) { return loop_->Start(std::move(request)); }
void Session::Cancel(TransferId id) { loop_->Cancel(id); }
void Session::CancelAll() { loop_->CancelAll(); }
void Session::Wake() { loop_->Wake(); }
bool Session::RunUntil(const std::function<bool()>& done) { return loop_->RunUntil(done); }
std::vector<TransferId> Session::WaitForAny() { return loop_->WaitForAny(); }
std::vector<TransferId> Session::Step(std::chrono::milliseconds maxWait) {
  return loop_->Step(maxWait);
}
bool Session::Running(TransferId id) const { return loop_->Running(id); }
std::size_t Session::RunningCount() const { return loop_->RunningCount(); }
TransferProgress Session::Progress(TransferId id) const { return loop_->Progress(id); }
const ResponseHead& Session::Head(TransferId id) const { return loop_->Head(id); }
std::optional<TransferResult> Session::Take(TransferId id) { return loop_->Take(id); }
void Session::SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
  loop_->SetMaxBytesPerSecond(bytesPerSecond);
}
std::uint64_t Session::ConnectionsOpened() const { return loop_->ConnectionsOpened(); }

TransferResult RunAlone(TransferRequest request) {
  const std::unique_ptr<Session> session = Session::Create();
  if (!session) return TransferResult{.outcome = TransferOutcome::kFailed};
  const TransferId id = session->Start(std::move(request));
  session->RunUntil([&] { return !session->Running(id); });
  std::optional<TransferResult> result = session->Take(id);
  return result ? std::move(*result) : TransferResult{.outcome = TransferOutcome::kCancelled};
}

}  // namespace singrove::net
