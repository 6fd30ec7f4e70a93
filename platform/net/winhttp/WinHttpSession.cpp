// The transfer engine on WinHTTP. Each transfer makes its synchronous WinHTTP calls on a worker
// thread of its own (TransferWorker); the session's loop, on the thread that drives it, reads what
// the workers queued, hands the bodies to the sinks, tells progress and keeps the limits. All
// transfers of a session share one WinHTTP session, whose connections WinHTTP keeps alive.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "platform/events/EventHook.h"
#include "platform/net/Session.h"
#include "platform/net/winhttp/TransferWorker.h"

namespace singrove::net {
namespace {

using winhttp::Clock;
using winhttp::Message;
using winhttp::TransferWorker;

// One pass hands the sinks pieces for about this long at most, so that the window gets its events
// however fast the bodies come.
constexpr std::chrono::milliseconds kPassBudget{4};

// When the window last got its events from a wait of the engine on this thread (as on every
// system: the cadence is the thread's, not one wait's).
Clock::time_point& LastEventsHanded() {
  thread_local Clock::time_point last{};
  return last;
}

// One transfer as the loop sees it.
struct Job {
  Job(TransferId transferId, TransferRequest asked) : id(transferId), request(std::move(asked)) {}

  const TransferId id;
  TransferRequest request;  // its sink, callbacks and limits; the worker has its own copy
  std::shared_ptr<TransferWorker> worker;  // null once it ended
  std::deque<Message> pending;             // taken from the worker, not yet handed over
  TransferProgress progress;
  TransferProgress reported;
  ResponseHead head;
  std::vector<unsigned char> body;
  Clock::time_point started = Clock::now();
  Clock::time_point speedWindowStart{};
  std::uint64_t speedWindowBytes = 0;
  std::optional<TransferOutcome> decided;  // an end chosen inside a sink's call
  std::optional<TransferResult> result;
};

}  // namespace

class Session::Loop {
 public:
  Loop(std::shared_ptr<winhttp::SessionShare> share, SessionOptions options)
      : share_(std::move(share)), options_(options), owner_(std::this_thread::get_id()) {
    SetMaxBytesPerSecond(options_.maxBytesPerSecond);
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  ~Loop() {
    for (auto& [id, job] : jobs_) Finish(*job, TransferOutcome::kCancelled);
  }

  TransferId Start(TransferRequest request) {
    const TransferId id = nextId_++;
    auto owned = std::make_unique<Job>(id, std::move(request));
    Job& job = *owned;
    jobs_.emplace(id, std::move(owned));
    const std::optional<winhttp::WebTarget> target = winhttp::CrackWebAddress(job.request.url);
    if (!target) {
      Finish(job, TransferOutcome::kBadAddress);
      return id;
    }
    TransferRequest forWorker = job.request;
    job.request.body.clear();
    job.worker = TransferWorker::Launch(share_, std::move(forWorker), *target);
    if (!job.worker) {
      Finish(job, TransferOutcome::kFailed);
      return id;
    }
    ++running_;
    return id;
  }

  void Cancel(TransferId id) {
    {
      const std::lock_guard lock(cancelMutex_);
      cancels_.push_back(id);
    }
    if (!OnOwnerThread()) {
      share_->Signal();
    } else if (insideSink_) {
      // Called from a sink: its transfer takes no more pieces and ends when the call returns.
      const auto found = jobs_.find(id);
      if (found != jobs_.end() && !found->second->decided)
        found->second->decided = TransferOutcome::kCancelled;
    } else {
      ApplyCancels();
    }
  }

  void CancelAll() {
    cancelAll_ = true;
    if (OnOwnerThread() && !insideSink_) {
      ApplyCancels();
    } else {
      share_->Signal();
    }
  }

  void Wake() { share_->Signal(); }

  bool RunUntil(const std::function<bool()>& done) {
    Clock::time_point& lastEvents = LastEventsHanded();
    for (;;) {
      Pass();
      if (done()) return true;
      if (running_ == 0) return done();
      const auto now = Clock::now();
      if (options_.handEventsToWindow && now - lastEvents >= kEventCadence) {
        ProcessPendingEvents();
        // Time the window spent on its events is no silence of the peer.
        const auto after = Clock::now();
        for (auto& [id, job] : jobs_)
          if (job->worker) job->worker->Excuse(after - now);
        lastEvents = after;
        continue;
      }
      auto wait = kEventCadence;
      if (options_.handEventsToWindow)
        wait = std::chrono::duration_cast<std::chrono::milliseconds>(lastEvents + kEventCadence -
                                                                     now) +
               std::chrono::milliseconds(1);
      WaitForNews(wait);
    }
  }

  std::vector<TransferId> WaitForAny() {
    RunUntil([this] { return !finished_.empty(); });
    return std::exchange(finished_, {});
  }

  std::vector<TransferId> Step(std::chrono::milliseconds maxWait) {
    Pass();
    if (finished_.empty() && running_ > 0 && maxWait.count() > 0) {
      WaitForNews(maxWait);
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
    const std::lock_guard lock(share_->mutex);
    share_->gate.SetRate(bytesPerSecond, Clock::now());
  }

  std::uint64_t ConnectionsOpened() const { return connectionsOpened_; }

 private:
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }

  const Job* Find(TransferId id) const {
    const auto found = jobs_.find(id);
    return found == jobs_.end() ? nullptr : found->second.get();
  }

  // Ends a transfer: its worker given up (or already done), its result made, its sink told.
  void Finish(Job& job, TransferOutcome outcome, std::chrono::milliseconds limit = {},
              std::string detail = {}) {
    if (job.result) return;
    if (job.decided) outcome = *job.decided;
    if (job.worker) {
      job.worker->Abandon();
      job.progress.requestSent = job.progress.requestSent || job.worker->RequestSent();
      connectionsOpened_ += job.worker->ConnectionsOpened();
      job.worker.reset();
      --running_;
    }
    job.pending.clear();
    TransferResult result;
    result.outcome = outcome;
    result.head = job.head;
    result.received = job.progress.received;
    result.offset = job.progress.offset;
    result.body = std::move(job.body);
    if (outcome == TransferOutcome::kTimedOut) result.limit = limit;
    if (outcome == TransferOutcome::kStalled) result.limit = job.request.limits.lowSpeedWindow;
    result.detail = std::move(detail);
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
  }

  void ApplyCancels() {
    std::vector<TransferId> ids;
    {
      const std::lock_guard lock(cancelMutex_);
      ids.swap(cancels_);
    }
    if (cancelAll_.exchange(false) || StopRequested()) {
      for (auto& [id, job] : jobs_) Finish(*job, TransferOutcome::kCancelled);
    }
    for (TransferId id : ids) {
      const auto found = jobs_.find(id);
      if (found != jobs_.end()) Finish(*found->second, TransferOutcome::kCancelled);
    }
  }

  // One pass: hands over what the workers brought (for the pass's budget), ends what finished,
  // ran silent or slow too long or was cancelled, and tells progress.
  void Pass() {
    ApplyCancels();
    if (running_ == 0) return;
    const Clock::time_point passEnds = Clock::now() + kPassBudget;
    behind_ = false;
    for (auto& [id, job] : jobs_) {
      if (job->worker) HandOver(*job, passEnds);
    }
    ApplyCancels();
    const auto now = Clock::now();
    for (auto& [id, job] : jobs_) {
      if (!job->worker) continue;
      NoteProgress(*job);
      CheckLimits(*job, now);
      if (!job->result) Report(*job);
    }
  }

  // Hands the worker's news to the sink, or memory, until the pass's budget is spent.
  void HandOver(Job& job, Clock::time_point passEnds) {
    if (job.pending.empty()) job.pending = job.worker->TakeMessages();
    while (!job.pending.empty() && !job.result) {
      if (Clock::now() > passEnds) {
        behind_ = true;
        return;
      }
      Message message = std::move(job.pending.front());
      job.pending.pop_front();
      switch (message.kind) {
        case Message::Kind::kHead:
          TakeHead(job, std::move(message));
          break;
        case Message::Kind::kPiece:
          TakePiece(job, message.piece);
          break;
        case Message::Kind::kEnd:
          Finish(job, message.outcome, message.limit, std::move(message.detail));
          break;
      }
      if (job.decided) Finish(job, *job.decided);
    }
  }

  void TakeHead(Job& job, Message message) {
    job.head = std::move(message.head);
    job.progress.phase = TransferPhase::kReceiving;
    job.progress.requestSent = job.progress.headComplete = true;
    job.progress.announced = message.announced;
    job.progress.offset = message.offset;
    job.progress.received = 0;
    job.body.clear();
    if (job.request.sink) AskSink(job, [&] { return job.request.sink->Begin(message.offset); });
  }

  void TakePiece(Job& job, const std::vector<unsigned char>& piece) {
    if (job.request.sink) {
      if (!AskSink(job, [&] { return job.request.sink->Write(piece.data(), piece.size()); }))
        return;
    } else {
      try {
        if (job.body.empty() && job.progress.announced &&
            *job.progress.announced <= job.body.max_size())
          job.body.reserve(static_cast<std::size_t>(*job.progress.announced));
        job.body.insert(job.body.end(), piece.begin(), piece.end());
      } catch (const std::bad_alloc&) {
        job.decided = TransferOutcome::kTooBig;
        return;
      } catch (const std::length_error&) {
        job.decided = TransferOutcome::kTooBig;
        return;
      }
    }
    job.progress.received += piece.size();
  }

  // Runs a call of the sink; false, failing the transfer, when it refuses or throws.
  template <class Call>
  bool AskSink(Job& job, Call call) {
    bool agreed = false;
    insideSink_ = true;
    try {
      agreed = call();
    } catch (...) {
      agreed = false;
    }
    insideSink_ = false;
    if (!agreed && !job.decided) job.decided = TransferOutcome::kSinkRefused;
    return agreed;
  }

  // The phase that the system's notifications told, until the final head came.
  static void NoteProgress(Job& job) {
    if (job.progress.headComplete) return;
    const bool sent = job.worker->RequestSent();
    job.progress.requestSent = sent;
    job.progress.phase = sent                      ? TransferPhase::kWaiting
                         : job.worker->Connected() ? TransferPhase::kSending
                                                   : TransferPhase::kConnecting;
  }

  // The limits of a transfer that still runs: the connection's, the silences' and the speed's.
  void CheckLimits(Job& job, Clock::time_point now) {
    const TransferLimits& limits = job.request.limits;
    const TransferWorker& worker = *job.worker;
    if (!worker.Connected()) {
      if (limits.connect.count() > 0 && now - job.started > limits.connect)
        Finish(job, TransferOutcome::kTimedOut, limits.connect);
      return;
    }
    const std::chrono::milliseconds idle =
        worker.RequestSent() ? limits.receiveIdle : limits.sendIdle;
    if (idle.count() > 0 && now - worker.LastActivity() > idle) {
      Finish(job, TransferOutcome::kTimedOut, idle);
      return;
    }
    if (limits.lowSpeedBytesPerSecond <= 0 || limits.lowSpeedWindow.count() <= 0) return;
    if (job.speedWindowStart == Clock::time_point{}) {
      job.speedWindowStart = now;
      job.speedWindowBytes = worker.BytesRead();
    } else if (now - job.speedWindowStart >= limits.lowSpeedWindow) {
      const std::uint64_t least = static_cast<std::uint64_t>(limits.lowSpeedBytesPerSecond) *
                                  static_cast<std::uint64_t>(limits.lowSpeedWindow.count());
      if (worker.BytesRead() - job.speedWindowBytes < least) {
        Finish(job, TransferOutcome::kStalled);
        return;
      }
      job.speedWindowStart = now;
      job.speedWindowBytes = worker.BytesRead();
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

  // Waits until a worker has news, a cancel or a wake came, or the time passed; in short steps,
  // so that a stop of the program is seen at once. No wait while news is still undelivered.
  void WaitForNews(std::chrono::milliseconds most) {
    if (behind_) return;
    const auto until = Clock::now() + std::min(most, std::chrono::milliseconds(1000));
    std::unique_lock lock(share_->mutex);
    while (!share_->signalled && !StopRequested()) {
      const auto now = Clock::now();
      if (now >= until) break;
      share_->changed.wait_for(lock, std::min<Clock::duration>(until - now, kEventCadence));
    }
    share_->signalled = false;
  }

  std::shared_ptr<winhttp::SessionShare> share_;
  SessionOptions options_;
  std::thread::id owner_;
  std::map<TransferId, std::unique_ptr<Job>> jobs_;
  TransferId nextId_ = 1;
  std::size_t running_ = 0;
  std::vector<TransferId> finished_;  // since the last WaitForAny or Step
  std::uint64_t connectionsOpened_ = 0;
  bool insideSink_ = false;
  bool behind_ = false;  // the last pass left news undelivered
  std::mutex cancelMutex_;
  std::vector<TransferId> cancels_;
  std::atomic<bool> cancelAll_{false};
};

std::unique_ptr<Session> Session::Create(SessionOptions options) {
  auto share = std::make_shared<winhttp::SessionShare>();
  // No agent name: a transfer names itself in its header lines, as on every system.
  share->session =
      win32::WinHttpHandle(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!share->session) return nullptr;
  return std::unique_ptr<Session>(new Session(std::make_unique<Loop>(std::move(share), options)));
}

Session::Session(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
Session::~Session() = default;

TransferId Session::Start(TransferRequest request) {
  return loop_->Start(std::move(request));
}
void Session::Cancel(TransferId id) {
  loop_->Cancel(id);
}
void Session::CancelAll() {
  loop_->CancelAll();
}
void Session::Wake() {
  loop_->Wake();
}
bool Session::RunUntil(const std::function<bool()>& done) {
  return loop_->RunUntil(done);
}
std::vector<TransferId> Session::WaitForAny() {
  return loop_->WaitForAny();
}
std::vector<TransferId> Session::Step(std::chrono::milliseconds maxWait) {
  return loop_->Step(maxWait);
}
bool Session::Running(TransferId id) const {
  return loop_->Running(id);
}
std::size_t Session::RunningCount() const {
  return loop_->RunningCount();
}
TransferProgress Session::Progress(TransferId id) const {
  return loop_->Progress(id);
}
const ResponseHead& Session::Head(TransferId id) const {
  return loop_->Head(id);
}
std::optional<TransferResult> Session::Take(TransferId id) {
  return loop_->Take(id);
}
void Session::SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
  loop_->SetMaxBytesPerSecond(bytesPerSecond);
}
std::uint64_t Session::ConnectionsOpened() const {
  return loop_->ConnectionsOpened();
}

TransferResult RunAlone(TransferRequest request) {
  const std::unique_ptr<Session> session = Session::Create();
  if (!session) return TransferResult{.outcome = TransferOutcome::kFailed};
  const TransferId id = session->Start(std::move(request));
  session->RunUntil([&] { return !session->Running(id); });
  std::optional<TransferResult> result = session->Take(id);
  return result ? std::move(*result) : TransferResult{.outcome = TransferOutcome::kCancelled};
}

}  // namespace singrove::net
