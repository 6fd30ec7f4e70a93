/*
 * Hands a transfer's body to its BodyDelivery, turning any refusal into the transfer's decided
 * end, and resets each attempt's state when a request is made again.
 */
#include "platform/net/TransferState.h"

namespace singrove::net {

bool TransferState::BeginBody() {
  if (body.Begin(progress.offset)) return true;
  Decide(body.Refusal());
  return false;
}

bool TransferState::TakePiece(const unsigned char* data, std::size_t size) {
  if (!body.Take(data, size, progress.received, progress.announced)) {
    Decide(body.Refusal());
    return false;
  }
  progress.received += size;
  return true;
}

void TransferState::ForgetResponse() {
  progress = TransferProgress{};
  head = ResponseHead{};
  body.Forget();
  decided.reset();
  connected = false;
  started = lastActivity = Clock::now();
  speedWindowStart = {};
}

}  // namespace singrove::net
