// The transfer engine's backend on WinHTTP. Each transfer makes its synchronous WinHTTP calls on a
// worker thread of its own (TransferWorker); on the thread that drives the session, the backend
// reads what the workers queued and hands heads and bodies to the transfers' states. All transfers
// of a session share one WinHTTP session, whose connections WinHTTP keeps alive.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/events/EventHook.h"
#include "platform/net/TransferBackend.h"
#include "platform/net/winhttp/TransferWorker.h"

namespace singrove::net {
namespace {

using winhttp::Message;
using winhttp::TransferWorker;

// A transfer's worker, and the news taken from it that its state has not had yet.
struct WorkerTransfer : SystemTransfer {
  WorkerTransfer(TransferState& transferState, std::shared_ptr<TransferWorker> transferWorker)
      : state(transferState), worker(std::move(transferWorker)) {}

  TransferState& state;
  std::shared_ptr<TransferWorker> worker;
  std::deque<Message> pending;
  bool ended = false;  // its end was handed to the loop
};

class WinHttpBackend : public TransferBackend {
 public:
  explicit WinHttpBackend(std::shared_ptr<winhttp::SessionShare> share)
      : share_(std::move(share)) {}

  std::optional<TransferOutcome> Start(TransferState& transfer) override {
    const std::optional<winhttp::WebTarget> target = winhttp::CrackWebAddress(transfer.request.url);
    if (!target) return TransferOutcome::kBadAddress;
    TransferRequest forWorker = transfer.request;
    transfer.request.body.clear();
    std::shared_ptr<TransferWorker> worker =
        TransferWorker::Launch(share_, std::move(forWorker), *target);
    if (!worker) return TransferOutcome::kFailed;
    auto system = std::make_unique<WorkerTransfer>(transfer, std::move(worker));
    running_.push_back(system.get());
    transfer.system = std::move(system);
    return std::nullopt;
  }

  std::vector<SystemEnd> Progress(Clock::time_point passEnds) override {
    std::vector<SystemEnd> ended;
    behind_ = false;
    for (WorkerTransfer* transfer : running_) {
      if (transfer->ended) continue;
      HandOver(*transfer, passEnds, ended);
      if (!transfer->ended) NoteWire(*transfer);
    }
    return ended;
  }

  // Waits until a worker has news, a cancel or a wake came, or the time passed; in short steps,
  // so that a stop of the program is seen at once. No wait while news is still undelivered.
  void Wait(std::chrono::milliseconds most) override {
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

  void Wake() override { share_->Signal(); }

  void Abandon(TransferState& state) override {
    auto& transfer = static_cast<WorkerTransfer&>(*state.system);
    transfer.worker->Abandon();
    state.progress.requestSent = state.progress.requestSent || transfer.worker->RequestSent();
    connectionsOpened_ += transfer.worker->ConnectionsOpened();
    std::erase(running_, &transfer);
  }

  std::uint64_t ConnectionsOpened() const override { return connectionsOpened_; }

  void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) override {
    const std::lock_guard lock(share_->mutex);
    share_->gate.SetRate(bytesPerSecond, Clock::now());
  }

 private:
  // Hands the worker's news to the transfer's state until the pass's budget is spent.
  void HandOver(WorkerTransfer& transfer, Clock::time_point passEnds,
                std::vector<SystemEnd>& ended) {
    TransferState& state = transfer.state;
    if (transfer.pending.empty()) transfer.pending = transfer.worker->TakeMessages();
    while (!transfer.pending.empty() && !state.decided) {
      if (Clock::now() > passEnds) {
        behind_ = true;
        return;
      }
      Message message = std::move(transfer.pending.front());
      transfer.pending.pop_front();
      switch (message.kind) {
        case Message::Kind::kHead:
          TakeHead(state, std::move(message));
          break;
        case Message::Kind::kPiece:
          state.TakePiece(message.piece.data(), message.piece.size());
          break;
        case Message::Kind::kEnd:
          transfer.ended = true;
          ended.push_back({&state, message.outcome, message.limit, std::move(message.detail)});
          return;
      }
    }
  }

  static void TakeHead(TransferState& state, Message message) {
    state.head = std::move(message.head);
    TransferProgress& progress = state.progress;
    progress.phase = TransferPhase::kReceiving;
    progress.requestSent = progress.headComplete = true;
    progress.announced = message.announced;
    progress.offset = message.offset;
    progress.received = 0;
    state.body.Forget();
    state.BeginBody();
  }

  // What the worker's notifications told of the wire; the phase until the final head came.
  static void NoteWire(WorkerTransfer& transfer) {
    TransferState& state = transfer.state;
    const TransferWorker& worker = *transfer.worker;
    state.connected = worker.Connected();
    state.lastActivity = std::max(state.lastActivity, worker.LastActivity());
    state.bytesRead = worker.BytesRead();
    state.heldBack = transfer.worker->TakeHeldBack();
    if (state.progress.headComplete) return;
    const bool sent = worker.RequestSent();
    state.progress.requestSent = sent;
    state.progress.phase = sent                 ? TransferPhase::kWaiting
                           : worker.Connected() ? TransferPhase::kSending
                                                : TransferPhase::kConnecting;
  }

  std::shared_ptr<winhttp::SessionShare> share_;
  std::vector<WorkerTransfer*> running_;  // owned by their states
  std::uint64_t connectionsOpened_ = 0;
  bool behind_ = false;  // the last pass left news undelivered
};

}  // namespace

std::unique_ptr<TransferBackend> MakeSystemBackend() {
  auto share = std::make_shared<winhttp::SessionShare>();
  // No agent name: a transfer names itself in its header lines, as on every system.
  share->session =
      win32::WinHttpHandle(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!share->session) return nullptr;
  return std::make_unique<WinHttpBackend>(std::move(share));
}

}  // namespace singrove::net
