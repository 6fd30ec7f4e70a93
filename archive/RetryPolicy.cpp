#include "archive/RetryPolicy.h"

#include <charconv>
#include <ctime>

#include "platform/net/Describe.h"

namespace singrove::archive {
namespace {

constexpr std::chrono::seconds kLongestRetryAfter{60};

bool Transient(const net::TransferResult& result) {
  switch (result.outcome) {
    case net::TransferOutcome::kDone: {
      const int status = result.Status();
      return status == 429 || (status >= 500 && status <= 599);
    }
    case net::TransferOutcome::kRefused:
    case net::TransferOutcome::kTimedOut:
    case net::TransferOutcome::kStalled:
    case net::TransferOutcome::kCutShort:
      return true;
    default:
      return false;
  }
}

// The wait a Retry-After value asks for: whole seconds, or an HTTP date from now.
std::optional<std::chrono::seconds> RetryAfter(const std::string& value) {
  long long seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error == std::errc() && end == value.data() + value.size()) {
    return std::chrono::seconds(seconds < 0 ? 0 : seconds);
  }
  std::tm date{};
  const char* parsed = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &date);
  if (parsed == nullptr) return std::nullopt;
  const std::time_t at = timegm(&date);
  const std::time_t now = std::time(nullptr);
  return std::chrono::seconds(at > now ? at - now : 0);
}

}  // namespace

std::optional<std::chrono::milliseconds> RetryDelay(const net::TransferResult& result, int retry) {
  if (retry < 1 || retry > kMostRetries || !Transient(result)) return std::nullopt;
  if (result.Done()) {
    if (const std::optional<std::string> value = result.head.Header("Retry-After")) {
      if (const std::optional<std::chrono::seconds> wait = RetryAfter(*value)) {
        return std::min(*wait, kLongestRetryAfter);
      }
    }
  }
  return std::chrono::seconds(1 << (retry - 1));
}

std::string FailureReason(const net::TransferResult& result, std::string_view what) {
  const std::string words = net::DescribeOutcome(result);
  return std::string(what) + (result.Done() ? " " : ": ") + words;
}

}  // namespace singrove::archive
