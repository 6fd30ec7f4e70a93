#include "platform/net/Describe.h"

#include <string>

namespace singrove::net {
namespace {

// "15 s" for whole seconds, else "1500 ms".
std::string Duration(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace

std::string DescribeOutcome(const TransferResult& result) {
  switch (result.outcome) {
    case TransferOutcome::kDone:
      return "answered " + std::to_string(result.Status());
    case TransferOutcome::kCouldNotResolve:
      return "the host name was not found";
    case TransferOutcome::kRefused:
      return "the connection was refused";
    case TransferOutcome::kTimedOut:
      return result.limit.count() > 0 ? "no answer within " + Duration(result.limit)
                                      : "no answer in time";
    case TransferOutcome::kStalled:
      return result.limit.count() > 0
                 ? "the answer came too slowly for " + Duration(result.limit)
                 : "the answer came too slowly";
    case TransferOutcome::kCutShort:
      return "the connection ended before the answer was whole";
    case TransferOutcome::kTooBig:
      return "the answer was too big to hold";
    case TransferOutcome::kTls:
      return "the secure connection failed";
    case TransferOutcome::kCancelled:
      return "it was cancelled";
    case TransferOutcome::kBadAddress:
      return "the address is not a web address";
    case TransferOutcome::kSinkRefused:
      return "the file could not be written";
    case TransferOutcome::kFailed:
      break;
  }
  return "the answer could not be read";
}

}  // namespace singrove::net
