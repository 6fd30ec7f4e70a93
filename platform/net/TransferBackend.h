#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/TransferState.h"

namespace singrove::net {

// How a backend's transfer ended: its outcome, the limit that ran out (kTimedOut; 0 when it was
// the connect limit) and the system's words for a failure.
struct SystemEnd {
  TransferState* transfer = nullptr;
  TransferOutcome outcome = TransferOutcome::kFailed;
  std::chrono::milliseconds limit{0};
  std::string detail{};
};

// The system's part of the transfer engine, behind the session's one loop (TransferLoop): it
// starts transfers, moves them on, and tells the loop what happened on the wire. The loop keeps
// everything else (cancels, limits, progress, results). Every member is called on the driving
// thread, except Wake.
class TransferBackend {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~TransferBackend() = default;
  // Starts a transfer's exchange (its state gets its system part); nothing when it started, else
  // the outcome that ends it at once (a bad address, a refused option).
  virtual std::optional<TransferOutcome> Start(TransferState& transfer) = 0;
  // Moves the running transfers on without waiting, handing heads and bodies to their states
  // until passEnds, and updating what they tell of the wire; returns those that ended.
  virtual std::vector<SystemEnd> Progress(Clock::time_point passEnds) = 0;
  // Waits at most most (at most a second) for activity on the wire or a Wake.
  virtual void Wait(std::chrono::milliseconds most) = 0;
  // Wakes a Wait early (any thread).
  virtual void Wake() = 0;
  // Lets go of a transfer's system part (a WinHTTP call may still end in the background), noting
  // in its state whether the request went out; counts the connections it opened.
  virtual void Abandon(TransferState& transfer) = 0;
  // The connections that the abandoned transfers opened.
  virtual std::uint64_t ConnectionsOpened() const = 0;
  // Caps the total receive rate (bytes a second; 0: no cap).
  virtual void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) = 0;
};

// The system's backend: libcurl's multi handle, or WinHTTP's workers on Windows; null when the
// system gives no handles.
std::unique_ptr<TransferBackend> MakeSystemBackend();

}  // namespace singrove::net
