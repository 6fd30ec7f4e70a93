#include "platform/net/Describe.h"

#include <array>
#include <string>
#include <string_view>

namespace singrove::net {
namespace {

// The plain words of each outcome, in the order TransferOutcome declares them.
constexpr std::array<std::string_view, 12> kWords = {
    "answered",                                          // kDone, followed by the status
    "the host name was not found",                       // kCouldNotResolve
    "the connection was refused",                        // kRefused
    "no answer",                                         // kTimedOut, followed by the limit
    "the answer came too slowly",                        // kStalled, followed by the limit
    "the connection ended before the answer was whole",  // kCutShort
    "the answer was too big to hold",                    // kTooBig
    "the secure connection failed",                      // kTls
    "it was cancelled",                                  // kCancelled
    "the address is not a web address",                  // kBadAddress
    "the file could not be written",                     // kSinkRefused
    "the answer could not be read",                      // kFailed
};
static_assert(kWords.size() == static_cast<std::size_t>(TransferOutcome::kFailed) + 1);

// "15 s" for whole seconds, else "1500 ms".
std::string Duration(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace

std::string DescribeOutcome(const TransferResult& result) {
  std::string words(kWords[static_cast<std::size_t>(result.outcome)]);
  switch (result.outcome) {
    case TransferOutcome::kDone:
      return words + " " + std::to_string(result.Status());
    case TransferOutcome::kTimedOut:
      return result.limit.count() > 0 ? words + " within " + Duration(result.limit)
                                      : words + " in time";
    case TransferOutcome::kStalled:
      return result.limit.count() > 0 ? words + " for " + Duration(result.limit) : words;
    default:
      return words;
  }
}

}  // namespace singrove::net
