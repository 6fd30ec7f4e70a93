// When a failed request is asked again: after 1, 2 and 4 s, or after the server's Retry-After
// (seconds or an HTTP date) up to a minute; never for an answer that will not change.
#include <gtest/gtest.h>

#include <string>

#include "archive/RetryPolicy.h"

namespace singrove::archive {
namespace {

using std::chrono::milliseconds;

net::TransferResult Answer(int status, const std::string& retryAfter = "") {
  net::TransferResult result;
  result.outcome = net::TransferOutcome::kDone;
  result.head.status = status;
  result.head.statusLine = "HTTP/1.1 " + std::to_string(status) + " X";
  if (!retryAfter.empty()) result.head.headerLines = "Retry-After: " + retryAfter + "\r\n";
  return result;
}

TEST(RetryDelay, FollowsRetryAfterInSecondsOrAsADateUpToAMinute) {
  struct Case {
    std::string retryAfter;
    std::optional<milliseconds> delay;
  };
  const Case cases[] = {
      {"5", milliseconds(5000)},
      {"0", milliseconds(0)},
      {"600", milliseconds(60000)},                            // capped
      {"Sun, 06 Nov 1994 08:49:37 GMT", milliseconds(0)},      // passed already
      {"Fri, 31 Dec 2100 23:59:59 GMT", milliseconds(60000)},  // far ahead: capped
      {"Sun, 31 Feb 2100 08:49:37 GMT", milliseconds(1000)},   // no such day: the usual wait
      {"soon", milliseconds(1000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RetryDelay(Answer(503, c.retryAfter), 1), c.delay) << c.retryAfter;
  }
}

TEST(RetryDelay, WaitsLongerEachTimeAndGivesUpOnAnswersThatWillNotChange) {
  EXPECT_EQ(RetryDelay(Answer(429), 1), milliseconds(1000));
  EXPECT_EQ(RetryDelay(Answer(500), 2), milliseconds(2000));
  EXPECT_EQ(RetryDelay(Answer(503), 3), milliseconds(4000));
  EXPECT_EQ(RetryDelay(Answer(503), 4), std::nullopt);
  EXPECT_EQ(RetryDelay(Answer(404), 1), std::nullopt);
  EXPECT_EQ(RetryDelay(Answer(200), 1), std::nullopt);
  net::TransferResult cut;
  cut.outcome = net::TransferOutcome::kCutShort;
  EXPECT_EQ(RetryDelay(cut, 1), milliseconds(1000));
}

}  // namespace
}  // namespace singrove::archive
