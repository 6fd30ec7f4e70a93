#pragma once

#include <string>

#include "platform/net/Transfer.h"

namespace singrove::net {

// Says in plain words, without a final stop, why a transfer did not bring what was asked:
// "answered 404" (a done transfer with an error status), "no answer within 15 s",
// "the connection was refused", ... A done transfer with a status below 400 says "answered 200".
std::string DescribeOutcome(const TransferResult& result);

}  // namespace singrove::net
