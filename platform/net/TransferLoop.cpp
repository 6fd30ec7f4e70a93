/*
 * Keeps a session's transfers by id, starts them on the backend and drives them in passes: queued
 * cancels are applied, the backend delivers bodies for at most kPassBudget, then ended, decided or
 * over-limit transfers are finished and the rest report progress. Cancels may come from any
 * thread, so they queue under cancelMutex_ and only the owner thread applies them. RunUntil
 * alternates passes with backend waits and, when asked, hands the window its events. Finished ids
 * gather in finished_ until WaitForAny or Step returns them, and each result stays until Take
 * erases its transfer.
 */
#include "platform/net/TransferLoop.h"

#include <utility>

#include "platform/events/EventHook.h"
#include "platform/net/LimitWatch.h"

namespace singrove::net {
namespace {

// One pass of the loop hands bodies over for about this long at most, however many transfers run
// and however fast their bodies come, so that the window gets its events.
constexpr std::chrono::milliseconds kPassBudget{4};

// When the window last got its events from a wait of the engine on this thread. The cadence is
// the thread's, not one wait's: waits that follow one another (one per step of an exchange, one
// per finished transfer) do not each start the count again.
std::chrono::steady_clock::time_point& LastEventsHanded() {
  thread_local std::chrono::steady_clock::time_point last{};
  return last;
}

}  // namespace

Session::Loop::Loop(std::unique_ptr<TransferBackend> backend, SessionOptions options)
    : backend_(std::move(backend)), options_(options), owner_(std::this_thread::get_id()) {
  backend_->SetMaxBytesPerSecond(options_.maxBytesPerSecond);
}

Session::Loop::~Loop() {
  // Transfers that already have a result return at Finish's first check, so only unfinished ones
  // end as cancelled and tell their sinks.
  for (auto& [id, transfer] : transfers_) Finish(*transfer, TransferOutcome::kCancelled);
}

TransferId Session::Loop::Start(TransferRequest request) {
  const TransferId id = nextId_++;
  // The state enters the map before the backend sees it, so a refused start is finished like any
  // other end and its result waits for Take.
  auto owned = std::make_unique<TransferState>(id, std::move(request));
  TransferState& transfer = *owned;
  transfers_.emplace(id, std::move(owned));
  // running_ counts only transfers the backend accepted.
  if (const std::optional<TransferOutcome> refused = backend_->Start(transfer)) {
    Finish(transfer, *refused);
  } else {
    ++running_;
  }
  return id;
}

void Session::Loop::Cancel(TransferId id) {
  {
    const std::lock_guard lock(cancelMutex_);
    cancels_.push_back(id);
  }
  // Off the owner thread the id only queues, and the wake lets the owner apply it at its next
  // pass.
  if (!OnOwnerThread()) {
    backend_->Wake();
  } else if (insidePass_) {
    // Called from a sink: its transfer takes no more bytes and ends when the pass goes on.
    const auto found = transfers_.find(id);
    // Inside a pass the map is not changed; deciding stops further bytes, and the queued id is
    // applied after Progress returns.
    if (found != transfers_.end()) found->second->Decide(TransferOutcome::kCancelled);
  } else {
    ApplyCancels();
  }
}

void Session::Loop::CancelAll() {
  {
    const std::lock_guard lock(cancelMutex_);
    cancelAll_ = true;
  }
  // Inside a pass, or off the owner thread, the flag waits for the next ApplyCancels.
  if (OnOwnerThread() && !insidePass_) {
    ApplyCancels();
  } else {
    backend_->Wake();
  }
}

// Returns true once done holds; false only when no transfer runs and done still does not hold.
bool Session::Loop::RunUntil(const std::function<bool()>& done) {
  Clock::time_point& lastEvents = LastEventsHanded();
  for (;;) {
    Pass();
    if (done()) return true;
    if (running_ == 0) return done();
    const auto now = Clock::now();
    if (options_.handEventsToWindow && now - lastEvents >= kEventCadence) {
      ProcessPendingEvents();
      const auto after = Clock::now();
      // The time spent on window events is added to every transfer's silence, so limits do not
      // count it against the peer.
      Excuse(after - now);
      lastEvents = after;
      // After handing events it goes straight to another pass, without waiting on the backend.
      continue;
    }
    auto wait = kEventCadence;
    if (options_.handEventsToWindow)
      wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(lastEvents + kEventCadence - now) +
          std::chrono::milliseconds(1);
    backend_->Wait(wait);
  }
}

std::vector<TransferId> Session::Loop::WaitForAny() {
  RunUntil([this] { return !finished_.empty(); });
  return std::exchange(finished_, {});
}

std::vector<TransferId> Session::Loop::Step(std::chrono::milliseconds maxWait) {
  Pass();
  // It waits only when nothing has finished yet, something runs and maxWait is positive; the
  // second pass collects what the wait brought.
  if (finished_.empty() && running_ > 0 && maxWait.count() > 0) {
    backend_->Wait(maxWait);
    Pass();
  }
  return std::exchange(finished_, {});
}

bool Session::Loop::Running(TransferId id) const {
  const TransferState* transfer = Find(id);
  // An unknown id is false, as is one that ended but is not taken yet.
  return transfer && !transfer->result;
}

TransferProgress Session::Loop::Progress(TransferId id) const {
  const TransferState* transfer = Find(id);
  // An unknown or taken id reads as finished.
  if (!transfer) return TransferProgress{.phase = TransferPhase::kFinished};
  return transfer->progress;
}

const ResponseHead& Session::Loop::Head(TransferId id) const {
  // A static empty head keeps the returned reference valid for unknown ids.
  static const ResponseHead kNone;
  const TransferState* transfer = Find(id);
  return transfer ? transfer->head : kNone;
}

std::optional<TransferResult> Session::Loop::Take(TransferId id) {
  const auto found = transfers_.find(id);
  if (found == transfers_.end() || !found->second->result) return std::nullopt;
  std::optional<TransferResult> result = std::move(found->second->result);
  transfers_.erase(found);
  return result;
}

const TransferState* Session::Loop::Find(TransferId id) const {
  const auto found = transfers_.find(id);
  return found == transfers_.end() ? nullptr : found->second.get();
}

void Session::Loop::Finish(TransferState& transfer, TransferOutcome outcome,
                           std::chrono::milliseconds limit, std::string detail) {
  // A transfer finishes once; an outcome decided earlier wins over the one passed.
  if (transfer.result) return;
  if (transfer.decided) outcome = *transfer.decided;
  if (transfer.system) {
    backend_->Abandon(transfer);
    transfer.system.reset();
    --running_;
  }
  TransferResult result;
  result.outcome = outcome;
  result.head = transfer.head;
  result.received = transfer.progress.received;
  result.offset = transfer.progress.offset;
  result.body = transfer.body.TakeMemory();
  if (outcome == TransferOutcome::kTimedOut)
    result.limit = limit.count() > 0 ? limit : transfer.request.limits.connect;
  if (outcome == TransferOutcome::kStalled) result.limit = transfer.request.limits.lowSpeedWindow;
  result.detail = std::move(detail);
  transfer.progress.phase = TransferPhase::kFinished;
  // The result is set before End and Report so the sink and onProgress see the ended state.
  transfer.result = std::move(result);
  finished_.push_back(transfer.id);
  transfer.body.End(*transfer.result);
  Report(transfer);
}

void Session::Loop::ApplyCancels() {
  std::vector<TransferId> ids;
  bool all = false;
  {
    const std::lock_guard lock(cancelMutex_);
    ids.swap(cancels_);
    all = std::exchange(cancelAll_, false);
  }
  if (all || StopRequested()) {
    for (auto& [id, transfer] : transfers_) Finish(*transfer, TransferOutcome::kCancelled);
  }
  for (TransferId id : ids) {
    const auto found = transfers_.find(id);
    if (found != transfers_.end()) Finish(*found->second, TransferOutcome::kCancelled);
  }
}

void Session::Loop::Pass() {
  // Cancels are applied before Progress so cancelled transfers get no more bodies, and again after
  // it for cancels made from sinks.
  ApplyCancels();
  if (running_ == 0) return;
  insidePass_ = true;
  // insidePass_ makes Cancel from a sink only decide, since the map must not change while the
  // backend works.
  std::vector<SystemEnd> ended = backend_->Progress(Clock::now() + kPassBudget);
  insidePass_ = false;
  for (SystemEnd& end : ended) Finish(*end.transfer, end.outcome, end.limit, std::move(end.detail));
  ApplyCancels();
  const auto now = Clock::now();
  for (auto& [id, transfer] : transfers_) {
    // Only transfers with a system part are checked; those without have ended.
    if (!transfer->system) continue;
    if (transfer->decided) {
      Finish(*transfer, *transfer->decided);
    } else if (const std::optional<LimitRunOut> ranOut = CheckLimits(*transfer, now)) {
      Finish(*transfer, ranOut->outcome, ranOut->limit);
    } else {
      Report(*transfer);
    }
  }
}

void Session::Loop::Excuse(Clock::duration pause) {
  for (auto& [id, transfer] : transfers_) transfer->lastActivity += pause;
}

void Session::Loop::Report(TransferState& transfer) {
  // Nothing is told unless a field differs from what onProgress last received.
  if (!transfer.request.onProgress) return;
  const TransferProgress& now = transfer.progress;
  const TransferProgress& told = transfer.reported;
  if (now.phase == told.phase && now.received == told.received && now.announced == told.announced &&
      now.headComplete == told.headComplete && now.requestSent == told.requestSent &&
      now.offset == told.offset)
    return;
  transfer.reported = now;
  transfer.request.onProgress(now);
}

}  // namespace singrove::net
