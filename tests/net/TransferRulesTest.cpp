// The rules that the engine's loop keeps for every backend, on a transfer's state alone: its
// limits at chosen moments, where its body goes, and what a resume asks and makes of the answer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/BodyDelivery.h"
#include "platform/net/LimitWatch.h"
#include "platform/net/TransferState.h"
#include "tests/net/TransferSupport.h"

namespace singrove::net {
namespace {

using namespace std::chrono_literals;
using Clock = TransferState::Clock;

// Each limit has its own value, so a case's expected limit shows which check ran out: connect 3 s,
// send idle 2 s, receive idle 1 s, and a low speed of 100 bytes a second over a 4 s window, which
// is 400 bytes a window.
const TransferLimits kLimits{.connect = 3s,
                             .sendIdle = 2s,
                             .receiveIdle = 1s,
                             .lowSpeedBytesPerSecond = 100,
                             .lowSpeedWindow = 4s};

// A transfer at a moment: what its backend told, and how long ago.
struct LimitCase {
  const char* name;
  bool connected;
  bool requestSent;
  // Measured back from the same moment that CheckLimits is given; it is compared with the connect
  // limit while the transfer is not yet connected.
  Clock::duration sinceStart;
  // Time since the backend last reported activity; the send or receive idle limit applies to it,
  // chosen by requestSent.
  Clock::duration sinceHeard;
  bool heldBack;
  std::optional<TransferOutcome> outcome;  // nothing: still running
  // Compared only when an outcome is expected; running cases leave it at 0 ms.
  std::chrono::milliseconds limit;
  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }
};

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

// The fields are set straight on the state and CheckLimits gets the same `now`, so the elapsed
// times are exact and the result does not depend on how fast the test runs.
TEST_P(LimitTest, TheLimitThatRanOutIsNamed) {
  const LimitCase& c = GetParam();
  TransferState transfer(1, {.limits = kLimits});
  const Clock::time_point now = Clock::now();
  transfer.started = now - c.sinceStart;
  transfer.lastActivity = now - c.sinceHeard;
  transfer.connected = c.connected;
  transfer.progress.requestSent = c.requestSent;
  transfer.heldBack = c.heldBack;
  const std::optional<LimitRunOut> ranOut = CheckLimits(transfer, now);
  // An ASSERT rather than an EXPECT, so that a missing result is never dereferenced below.
  ASSERT_EQ(ranOut.has_value(), c.outcome.has_value());
  if (!ranOut) return;
  EXPECT_EQ(ranOut->outcome, *c.outcome);
  EXPECT_EQ(ranOut->limit, c.limit);
}

// Traces: "ConnectingTooLong" is not connected and 4 s old, past the 3 s connect limit.
// "SendingSilentWithinItsLimit" is connected with no request sent, so the 2 s send limit applies
// and 1.5 s is within it. "ReceivingSilentTooLong" has sent its request, so the 1 s receive limit
// applies and 1.5 s is past it. "HeldBackIsNoSilence" is 9 s silent, yet held back, and nothing
// runs out. The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Moments, LimitTest,
    ::testing::Values(
        LimitCase{"ConnectingWithinItsLimit", false, false, 2s, 2s, false, {}, 0ms},
        LimitCase{"ConnectingTooLong", false, false, 4s, 4s, false, TransferOutcome::kTimedOut, 3s},
        LimitCase{"SendingSilentWithinItsLimit", true, false, 9s, 1500ms, false, {}, 0ms},
        LimitCase{"SendingSilentTooLong", true, false, 9s, 2500ms, false,
                  TransferOutcome::kTimedOut, 2s},
        LimitCase{"ReceivingSilentTooLong", true, true, 9s, 1500ms, false,
                  TransferOutcome::kTimedOut, 1s},
        LimitCase{"HeldBackIsNoSilence", true, true, 9s, 9s, true, {}, 0ms}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Runs a transfer that reads bytesPerWindow in each window of its low-speed limit, and says how
// many windows it lasted (at most windows).
int WindowsLasted(std::uint64_t bytesPerWindow, int windows, bool heldBack = false) {
  TransferState transfer(1, {.limits = kLimits});
  // Both flags are set, so only the receive idle and low-speed limits can apply.
  transfer.connected = transfer.progress.requestSent = true;
  Clock::time_point now = Clock::now();
  // There are windows + 1 checks: the one at window 0 comes before any bytes, and each later one
  // follows a full window of reading.
  for (int window = 0; window <= windows; ++window) {
    // Activity is renewed at every check, so the 1 s receive idle limit never runs out and only
    // the low speed can end the transfer.
    transfer.lastActivity = now;
    transfer.heldBack = heldBack;
    if (const std::optional<LimitRunOut> ranOut = CheckLimits(transfer, now)) {
      EXPECT_EQ(ranOut->outcome, TransferOutcome::kStalled);
      EXPECT_EQ(ranOut->limit, 4s);
      return window;
    }
    transfer.bytesRead += bytesPerWindow;
    // Example: with 399 bytes a window, the check at window 0 passes, then 399 bytes arrive over 4
    // s, which is below 400, so the check at window 1 stalls and 1 is returned.
    now += kLimits.lowSpeedWindow;
  }
  return windows;
}

// 400 bytes a window is exactly 100 a second and lasts all 5 windows. A transfer that is held back
// reads nothing and is still never stalled.
TEST(LowSpeedTest, AWindowBelowTheSpeedStallsAndOneAtItGoesOn) {
  EXPECT_EQ(WindowsLasted(399, 5), 1);  // 100 bytes a second over 4 s is 400
  EXPECT_EQ(WindowsLasted(400, 5), 5);
  EXPECT_EQ(WindowsLasted(0, 5, /*heldBack=*/true), 5);
}

TEST(BodyDeliveryTest, MemoryKeepsTheBodyOfTheLastResponse) {
  // With no sink in the options, the body is kept in memory and read back with TakeMemory.
  TransferState transfer(1, {});
  const std::string first = "first", second = "second";
  ASSERT_TRUE(transfer.BeginBody());
  ASSERT_TRUE(transfer.TakePiece(reinterpret_cast<const unsigned char*>(first.data()), 5));
  // Dropping the first response resets both the kept bytes and the received count: without that
  // reset the body would be "firstsecond" and the count 11.
  transfer.ForgetResponse();
  ASSERT_TRUE(transfer.BeginBody());
  ASSERT_TRUE(transfer.TakePiece(reinterpret_cast<const unsigned char*>(second.data()), 6));
  const std::vector<unsigned char> body = transfer.body.TakeMemory();
  EXPECT_EQ(std::string(body.begin(), body.end()), "second");
  EXPECT_EQ(transfer.progress.received, 6u);
}

// A sink that refuses, or throws, at one of its calls.
class FailingSink final : public BodySink {
 public:
  // Names the one call that fails; every other call succeeds.
  enum class At { kBegin, kWrite };
  FailingSink(At at, bool throws) : at_(at), throws_(throws) {}
  bool Begin(std::uint64_t) override { return Answer(At::kBegin); }
  bool Write(const unsigned char*, std::size_t) override { return Answer(At::kWrite); }

 private:
  bool Answer(At call) const {
    if (call != at_) return true;
    // The sink throws instead of returning false; the transfer is expected to turn either kind of
    // failure into the same outcome.
    if (throws_) throw std::runtime_error("full");
    return false;
  }
  At at_;
  bool throws_;
};

struct DeliveryCase {
  const char* name;
  std::shared_ptr<BodySink> sink;
  // The two sink cases set 0 here and still expect kSinkRefused, not kTooBig.
  std::uint64_t bodyLimit;
  // The body size the response announced before any piece arrived; empty when none was announced.
  std::optional<std::uint64_t> announced;
  TransferOutcome outcome;
  friend void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedBodyTest : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(RefusedBodyTest, TheRefusalDecidesTheEnd) {
  const DeliveryCase& c = GetParam();
  TransferState transfer(1, {.limits = {.bodyLimit = c.bodyLimit}, .sink = c.sink});
  transfer.progress.announced = c.announced;
  const std::string piece(8, 'x');
  // With &&, TakePiece is not called once BeginBody has refused; either way the refusal must be
  // recorded in `decided`.
  const bool taken =
      transfer.BeginBody() &&
      transfer.TakePiece(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  EXPECT_FALSE(taken);
  ASSERT_TRUE(transfer.decided.has_value());
  EXPECT_EQ(*transfer.decided, c.outcome);
}

using At = FailingSink::At;
// "PiecePassesTheLimit" sends an 8-byte piece against a limit of 7. "AnnouncedPastTheLimit" uses a
// sink that takes everything and a piece well under the limit, so only the announced 101 bytes,
// above the limit of 100, can cause kTooBig.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedBodyTest,
    ::testing::Values(DeliveryCase{"SinkRefusesItsBegin",
                                   std::make_shared<FailingSink>(At::kBegin, false),
                                   0,
                                   {},
                                   TransferOutcome::kSinkRefused},
                      DeliveryCase{"SinkThrowsAtAPiece",
                                   std::make_shared<FailingSink>(At::kWrite, true),
                                   0,
                                   {},
                                   TransferOutcome::kSinkRefused},
                      DeliveryCase{"PiecePassesTheLimit", nullptr, 7, {}, TransferOutcome::kTooBig},
                      DeliveryCase{"AnnouncedPastTheLimit", std::make_shared<test::RecordingSink>(),
                                   100, 101, TransferOutcome::kTooBig}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// With 8 bytes held, the request asks for bytes 8 to the end, and adds If-Range only when a
// validator is known. The answer gives the body's start: a 206 with Content-Range from 8 resumes
// at 8, a 200 sends the whole body from 0, and a 416 gives no offset.
TEST(ResumeRulesTest, TheRangeLinesAskForTheRestAndTheAnswerSaysWhereTheBodyBegins) {
  const TransferRequest request{.heldBytes = 8, .validator = "\"v1\""};
  EXPECT_EQ(RangeLines(request), (std::vector<std::string>{"Range: bytes=8-", "If-Range: \"v1\""}));
  EXPECT_EQ(RangeLines({.heldBytes = 8}), std::vector<std::string>{"Range: bytes=8-"});

  const ResponseHead rest{206, "HTTP/1.1 206 Partial Content",
                          "Content-Range: bytes 8-15/16\r\nETag: \"v1\"\r\n"};
  const ResponseHead whole{200, "HTTP/1.1 200 OK", "ETag: \"v2\"\r\n"};
  const ResponseHead refused{416, "HTTP/1.1 416 Range Not Satisfiable", ""};
  EXPECT_EQ(ResumedOffset(rest, request), std::optional<std::uint64_t>(8));
  EXPECT_EQ(ResumedOffset(whole, request), std::optional<std::uint64_t>(0));
  EXPECT_EQ(ResumedOffset(refused, request), std::nullopt);
}

}  // namespace
}  // namespace singrove::net
