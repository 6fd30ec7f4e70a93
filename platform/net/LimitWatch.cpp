/*
 * CheckLimits decides, at each check of a running transfer, whether one of its limits ran out,
 * reading and updating the timing fields of its TransferState. A hold-back clears lastActivity's
 * silence and the speed window first. Before a connection stands, only the connect limit counts,
 * measured from started. After that the idle limit is chosen by requestSent. The low-speed check
 * runs only once the request went out, so FastEnough's window (speedWindowStart, speedWindowBytes)
 * opens at the first check after that.
 */
#include "platform/net/LimitWatch.h"

#include <cstdint>

namespace singrove::net {
namespace {

// False, for a stall, when the speed window that ended held too few bytes; moves the window on.
bool FastEnough(TransferState& transfer, TransferState::Clock::time_point now) {
  const TransferLimits& limits = transfer.request.limits;
  // A zero start means no window runs, either on the first check or after a hold-back reset it. A
  // window opens at now with the current byte count, and nothing is judged yet.
  if (transfer.speedWindowStart == TransferState::Clock::time_point{}) {
    transfer.speedWindowStart = now;
    transfer.speedWindowBytes = transfer.bytesRead;
    return true;
  }
  if (now - transfer.speedWindowStart < limits.lowSpeedWindow) return true;
  // The least bytes a whole window must bring, in 64 bits: for example 1024 bytes a second over a
  // 6 s window needs 6144 bytes since the window opened.
  const std::uint64_t least = static_cast<std::uint64_t>(limits.lowSpeedBytesPerSecond) *
                              static_cast<std::uint64_t>(limits.lowSpeedWindow.count());
  // A stall leaves the window where it is; a passed window starts the next one at now.
  if (transfer.bytesRead - transfer.speedWindowBytes < least) return false;
  transfer.speedWindowStart = now;
  transfer.speedWindowBytes = transfer.bytesRead;
  return true;
}

}  // namespace

std::optional<LimitRunOut> CheckLimits(TransferState& transfer,
                                       TransferState::Clock::time_point now) {
  const TransferLimits& limits = transfer.request.limits;
  if (transfer.heldBack) {
    transfer.lastActivity = now;
    // A zero start makes FastEnough open a fresh window on its next call.
    transfer.speedWindowStart = {};
  }
  if (!transfer.connected) {
    if (limits.connect.count() > 0 && now - transfer.started > limits.connect)
      return LimitRunOut{TransferOutcome::kTimedOut, limits.connect};
    return std::nullopt;
  }
  const std::chrono::milliseconds idle =
      transfer.progress.requestSent ? limits.receiveIdle : limits.sendIdle;
  if (idle.count() > 0 && now - transfer.lastActivity > idle)
    return LimitRunOut{TransferOutcome::kTimedOut, idle};
  const bool lowSpeed = limits.lowSpeedBytesPerSecond > 0 && limits.lowSpeedWindow.count() > 0;
  if (lowSpeed && transfer.progress.requestSent && !FastEnough(transfer, now))
    return LimitRunOut{TransferOutcome::kStalled, limits.lowSpeedWindow};
  return std::nullopt;
}

}  // namespace singrove::net
