/*
 * RetryDelay decides whether a failed request is made again and after how long. Transient sorts
 * the result into retried and final ends. For a finished answer, a Retry-After header, read by
 * RetryAfter as whole seconds or an HTTP date, wins over the doubling wait and is capped at 60 s.
 * FailureReason joins the name of the thing asked for to the engine's words for the outcome.
 */
#include "archive/RetryPolicy.h"

#include <charconv>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "platform/net/Describe.h"

namespace singrove::archive {
namespace {

constexpr std::chrono::seconds kLongestRetryAfter{60};

bool Transient(const net::TransferResult& result) {
  switch (result.outcome) {
    case net::TransferOutcome::kDone: {
      const int status = result.Status();
      // A finished answer is retried only for 429 or 5xx, so 2xx and every other 4xx get nothing.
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
  long long count = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
  // The whole value must be digits: "120" gives 120 s. "12a", or a count too big for long long,
  // falls through to the date parse, which then fails.
  if (error == std::errc() && end == value.data() + value.size()) {
    return std::chrono::seconds(count < 0 ? 0 : count);
  }
  std::tm date{};
  std::istringstream stream(value);
  // The classic locale makes the day and month names parse as English whatever the process locale
  // is.
  stream.imbue(std::locale::classic());
  stream >> std::get_time(&date, "%a, %d %b %Y %H:%M:%S GMT");
  if (stream.fail()) return std::nullopt;
  using namespace std::chrono;
  const year_month_day day{year(date.tm_year + 1900), month(static_cast<unsigned>(date.tm_mon + 1)),
                           std::chrono::day(static_cast<unsigned>(date.tm_mday))};
  // This rejects a date that parses but does not exist, such as 31 Feb.
  if (!day.ok()) return std::nullopt;
  const sys_seconds at =
      sys_days(day) + hours(date.tm_hour) + minutes(date.tm_min) + seconds(date.tm_sec);
  const sys_seconds now = floor<seconds>(system_clock::now());
  // A date already past gives no wait at all.
  return at > now ? at - now : seconds(0);
}

}  // namespace

std::optional<std::chrono::milliseconds> RetryDelay(const net::TransferResult& result, int retry) {
  if (retry < 1 || retry > kMostRequestRetries || !Transient(result)) return std::nullopt;
  if (result.Done()) {
    if (const std::optional<std::string> value = result.head.Header("Retry-After")) {
      if (const std::optional<std::chrono::seconds> wait = RetryAfter(*value)) {
        // Retry-After: 300 becomes 60 s.
        return std::min(*wait, kLongestRetryAfter);
      }
    }
  }
  // Retry 1 waits 1 s, retry 2 waits 2 s, retry 3 waits 4 s; the seconds convert to the
  // milliseconds returned.
  return std::chrono::seconds(1 << (retry - 1));
}

std::string FailureReason(const net::TransferResult& result, std::string_view what) {
  const std::string words = net::DescribeOutcome(result);
  // A finished answer reads "the audio answered 404"; any other outcome takes a colon.
  return std::string(what) + (result.Done() ? " " : ": ") + words;
}

}  // namespace singrove::archive
