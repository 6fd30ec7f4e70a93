#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/net/BodyDelivery.h"
#include "platform/net/Session.h"
#include "platform/net/Transfer.h"

namespace singrove::net {

// What a backend keeps of one running transfer on the system's side (a libcurl easy handle, a
// WinHTTP worker).
class SystemTransfer {
 public:
  virtual ~SystemTransfer() = default;
};

// One transfer as the session's loop keeps it, from its start until its result is taken: what was
// asked, how far it got, where its body goes, what its backend tells of the wire and how it ended.
// Touched only on the thread that drives the session.
struct TransferState {
  using Clock = std::chrono::steady_clock;

  TransferState(TransferId transferId, TransferRequest asked)
      : id(transferId), request(std::move(asked)), body(request.sink, request.limits.bodyLimit) {}
  TransferState(const TransferState&) = delete;
  TransferState& operator=(const TransferState&) = delete;

  // Ends the transfer with outcome at its next chance (the first end chosen counts).
  void Decide(TransferOutcome outcome) {
    if (!decided) decided = outcome;
  }
  // Hands the body's receiver where the body begins (progress.offset); false, deciding the
  // transfer's end, when it refuses.
  bool BeginBody();
  // Hands the receiver the next piece and counts it; false, deciding the end, when it is refused.
  bool TakePiece(const unsigned char* data, std::size_t size);
  // Forgets the response of an attempt that is made again.
  void ForgetResponse();

  const TransferId id;
  TransferRequest request;
  BodyDelivery body;
  TransferProgress progress;
  TransferProgress reported;  // what onProgress was last told
  ResponseHead head;

  // What the backend tells of the wire, for the limits.
  Clock::time_point started = Clock::now();  // of the current attempt
  bool connected = false;                    // a connection stands for the current attempt
  Clock::time_point lastActivity = started;  // when the peer was last heard, or held back
  std::uint64_t bytesRead = 0;               // body bytes read from the network, every attempt
  bool heldBack = false;  // the session held the transfer back (its pass's budget, the rate cap)
  // The low-speed window: when it began, and bytesRead then.
  Clock::time_point speedWindowStart{};
  std::uint64_t speedWindowBytes = 0;

  std::optional<TransferOutcome> decided;  // an end chosen by the engine or in a sink's call
  std::unique_ptr<SystemTransfer> system;  // while it runs
  std::optional<TransferResult> result;    // once it ended
};

}  // namespace singrove::net
