#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/Session.h"
#include "platform/net/TransferBackend.h"
#include "platform/net/TransferState.h"

namespace singrove::net {

// The loop of a session, on every system: it keeps the transfers, their cancels, limits, progress
// and results, hands the window its events, and drives the system's backend.
class Session::Loop {
 public:
  using Clock = std::chrono::steady_clock;

  Loop(std::unique_ptr<TransferBackend> backend, SessionOptions options);
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  ~Loop();

  TransferId Start(TransferRequest request);
  void Cancel(TransferId id);
  void CancelAll();
  void Wake() { backend_->Wake(); }
  bool RunUntil(const std::function<bool()>& done);
  std::vector<TransferId> WaitForAny();
  std::vector<TransferId> Step(std::chrono::milliseconds maxWait);
  bool Running(TransferId id) const;
  std::size_t RunningCount() const { return running_; }
  TransferProgress Progress(TransferId id) const;
  const ResponseHead& Head(TransferId id) const;
  std::optional<TransferResult> Take(TransferId id);
  void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
    backend_->SetMaxBytesPerSecond(bytesPerSecond);
  }
  std::uint64_t ConnectionsOpened() const { return backend_->ConnectionsOpened(); }

 private:
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
  const TransferState* Find(TransferId id) const;
  // Ends a transfer: its system part let go, its result made, its sink told.
  void Finish(TransferState& transfer, TransferOutcome outcome,
              std::chrono::milliseconds limit = {}, std::string detail = {});
  void ApplyCancels();
  // One pass: moves every transfer as far as the wire lets it without waiting, ends what
  // finished, ran out of a limit or was cancelled, and tells progress.
  void Pass();
  // Moves the silences on by the time the window spent on its events: no silence of the peer.
  void Excuse(Clock::duration pause);
  void Report(TransferState& transfer);

  // Declared first, so that it goes after every transfer it held.
  std::unique_ptr<TransferBackend> backend_;
  SessionOptions options_;
  std::thread::id owner_;
  std::map<TransferId, std::unique_ptr<TransferState>> transfers_;
  TransferId nextId_ = 1;
  std::size_t running_ = 0;
  std::vector<TransferId> finished_;  // since the last WaitForAny or Step
  bool insidePass_ = false;           // the backend hands bodies to the sinks
  std::mutex cancelMutex_;
  std::vector<TransferId> cancels_;  // under cancelMutex_
  bool cancelAll_ = false;           // under cancelMutex_
};

}  // namespace singrove::net
