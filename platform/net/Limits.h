#pragma once

#include "platform/net/Transfer.h"

namespace singrove::net {

// A transfer that averages fewer bytes a second than this over its low-speed window is stalled:
// a server that trickles a byte now and then would otherwise outlast every silence check.
inline constexpr long kLeastBytesPerSecond = 1024;

// The limits of the four waits that the Windows calls take, in milliseconds (0 or below: none):
// name lookup and connection add up to one connect limit (in 64 bits, capped); sendMs is the
// longest silence while the request goes out, receiveMs the longest once it went out; and a
// transfer below kLeastBytesPerSecond for receiveMs, rounded up to whole seconds, and one second
// more is stalled.
TransferLimits LimitsOfWaits(int resolveMs, int connectMs, int sendMs, int receiveMs);

}  // namespace singrove::net
