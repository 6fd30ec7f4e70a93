#include "platform/net/Limits.h"

#include <algorithm>
#include <cstdint>

namespace singrove::net {

TransferLimits LimitsOfWaits(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  using std::chrono::milliseconds;
  TransferLimits limits;
  // The engine has one wait for the name lookup and the connection together.
  if (connectMs > 0)
    limits.connect = milliseconds(std::int64_t{connectMs} + std::max(resolveMs, 0));
  limits.sendIdle = milliseconds(std::max(sendMs, 0));
  limits.receiveIdle = milliseconds(std::max(receiveMs, 0));
  if (receiveMs > 0) {
    // The speed is judged over whole windows from the moment the request went out: without the
    // extra second, a first window spent mostly waiting for the head counts too few bytes, and a
    // sound transfer fails.
    limits.lowSpeedBytesPerSecond = kLeastBytesPerSecond;
    limits.lowSpeedWindow =
        std::chrono::seconds(std::int64_t{receiveMs} / 1000 + (receiveMs % 1000 != 0 ? 1 : 0) + 1);
  }
  return limits;
}

}  // namespace singrove::net
