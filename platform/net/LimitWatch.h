#pragma once

#include <chrono>
#include <optional>

#include "platform/net/TransferState.h"

namespace singrove::net {

// A limit of a transfer that ran out: kTimedOut or kStalled, and the limit.
struct LimitRunOut {
  TransferOutcome outcome = TransferOutcome::kTimedOut;
  std::chrono::milliseconds limit{0};
};

// The engine's one check of a running transfer's limits, whatever its backend: the connect limit
// until a connection stands, then the longest silence while the request goes out and once it went
// out, and the low speed of the answer (fewer than lowSpeedBytesPerSecond over a whole window,
// counted from the moment the request went out). A transfer the session held back (heldBack) is
// neither silent nor slow: its silence and its speed window start again. Nothing while none ran
// out.
std::optional<LimitRunOut> CheckLimits(TransferState& transfer,
                                       TransferState::Clock::time_point now);

}  // namespace singrove::net
