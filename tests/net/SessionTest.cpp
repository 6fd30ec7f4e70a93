// The transfer engine against loopback servers that the tests start: transfers at once, cancel,
// resume, each kind of failure, connections kept within a session and never across two.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "platform/events/EventHook.h"
#include "platform/net/Describe.h"
#include "platform/net/Session.h"
#include "tests/hostile/HostileServers.h"
#include "tests/net/TransferSupport.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LoopbackServer.h"

namespace singrove::net {
namespace {

using namespace std::chrono_literals;
using test::Connection;
using test::EventCounter;
using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;
using test::RecordingSink;
using test::RunToEnd;

// Turns a body into a string so comparisons print readable text on failure.
std::string Text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
// void. A null session is recorded as a failure and still handed back.
std::unique_ptr<Session> NewSession(SessionOptions options = {}) {
  std::unique_ptr<Session> session = Session::Create(options);
  EXPECT_NE(session, nullptr);
  return session;
}

// Each handler call raises open, records the peak and waits up to 10 s for all six. If the session
// ran transfers one by one, the first would wait the full 10 s and answer "1". When all run at
// once, each answers "6".
TEST(SessionTest, TransfersOfOneSessionRunAtOnce) {
  constexpr int kTransfers = 6;
  std::mutex mutex;
  std::condition_variable allOpen;
  int open = 0;
  int mostOpen = 0;
  // Each request waits until all are open at the server, or gives up after a while: the
  // answers tell how many were open together.
  LoopbackServer server([&](const RecordedRequest&, Connection& connection) {
    std::unique_lock lock(mutex);
    mostOpen = std::max(mostOpen, ++open);
    allOpen.notify_all();
    // The predicate guards against spurious wakeups. The first five callers are released by the
    // sixth's notify_all.
    allOpen.wait_for(lock, 10s, [&] { return open >= kTransfers; });
    const int seen = mostOpen;
    lock.unlock();
    connection.Send(HttpResponse(200, "OK", {}, std::to_string(seen)));
  });
  auto session = NewSession();
  std::vector<TransferId> ids;
  for (int k = 0; k < kTransfers; ++k)
    ids.push_back(session->Start({.url = server.Url("/song" + std::to_string(k))}));
  // Start counts a transfer as running at once, before any turn of the loop.
  EXPECT_EQ(session->RunningCount(), static_cast<std::size_t>(kTransfers));
  std::vector<TransferId> finished;
  // Collects finished ids until all six are in. An empty answer from WaitForAny would mean it
  // returned with nothing finished, which the assert rejects.
  while (finished.size() < ids.size()) {
    const std::vector<TransferId> now = session->WaitForAny();
    ASSERT_FALSE(now.empty());
    finished.insert(finished.end(), now.begin(), now.end());
  }
  for (TransferId id : ids) {
    const std::optional<TransferResult> result = session->Take(id);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, TransferOutcome::kDone);
    EXPECT_EQ(Text(result->body), std::to_string(kTransfers));
  }
  EXPECT_EQ(mostOpen, kTransfers);
}

TEST(SessionTest, ACancelledTransferEndsAtOnceAndTellsItsSink) {
  LoopbackServer server(test::SendThenHold(""));  // accepts, reads, never answers
  auto session = NewSession();
  auto sink = std::make_shared<RecordingSink>();
  const TransferId id = session->Start({.url = server.Url("/audio.m4a"), .sink = sink});
  // Wait until the request is at the server, so that only the cancel can end the transfer.
  session->RunUntil([&] { return !server.Requests().empty(); });
  ASSERT_TRUE(session->Running(id));
  // Cancel is synchronous: by the time it returns, the transfer no longer runs and its sink has
  // had End with kCancelled. Take still yields the cancelled result.
  session->Cancel(id);
  EXPECT_FALSE(session->Running(id));
  EXPECT_EQ(sink->ends, std::vector{TransferOutcome::kCancelled});
  const std::optional<TransferResult> result = session->Take(id);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, TransferOutcome::kCancelled);
}

// The wait does not hand events to the window, so only CancelAll from the other thread can wake
// WaitForAny. The loop stops on an empty answer so that a wake without finished ids cannot spin
// forever. Only the first transfer has the sink, hence one end.
TEST(SessionTest, ACancelFromAnotherThreadEndsTheWait) {
  LoopbackServer server(test::SendThenHold(""));
  auto session = NewSession({.handEventsToWindow = false});
  auto sink = std::make_shared<RecordingSink>();
  const TransferId one = session->Start({.url = server.Url("/a"), .sink = sink});
  const TransferId two = session->Start({.url = server.Url("/b")});
  session->RunUntil([&] { return server.Requests().size() == 2; });
  std::thread canceller([&] { session->CancelAll(); });
  std::vector<TransferId> finished;
  while (finished.size() < 2) {
    const std::vector<TransferId> now = session->WaitForAny();
    finished.insert(finished.end(), now.begin(), now.end());
    if (now.empty()) break;
  }
  canceller.join();
  EXPECT_EQ(finished.size(), 2u);
  EXPECT_EQ(session->Take(one)->outcome, TransferOutcome::kCancelled);
  EXPECT_EQ(session->Take(two)->outcome, TransferOutcome::kCancelled);
  EXPECT_EQ(sink->ends, std::vector{TransferOutcome::kCancelled});
}

// The sink is shared and outlives the session. Destroying the session must end the running
// transfer as cancelled and tell the sink.
TEST(SessionTest, EndingTheSessionCancelsWhatRuns) {
  LoopbackServer server(test::SendThenHold(""));
  auto sink = std::make_shared<RecordingSink>();
  {
    auto session = NewSession();
    session->Start({.url = server.Url("/a"), .sink = sink});
    session->RunUntil([&] { return !server.Requests().empty(); });
  }
  EXPECT_EQ(sink->ends, std::vector{TransferOutcome::kCancelled});
}

// A server of one body that honours a Range as the case says.
struct ResumeCase {
  const char* name;
  // Empty means the transfer has no validator, so no If-Range is sent.
  std::string validator;   // what the transfer knows of the held bytes
  std::string answer;      // "206", "200", "416", "206-other-etag", "206-elsewhere"
  std::string body;        // what the sink holds at the end
  // Each entry is "Range|If-Range", with an empty side where a header was absent.
  std::vector<std::string> ranges;  // the Range of each request the server saw
  // The offsets the sink was told to begin at, in order.
  std::vector<std::uint64_t> begins;
  friend void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }
};

// The whole body is 20 bytes, and the server's current version carries this ETag.
const std::string kWhole = "0123456789abcdefghij";
const std::string kEtag = "\"v1\"";

// With no Range, this always sends the whole body with kEtag. With "bytes=8-", substr(6) skips
// "bytes=" and stoul stops at '-', giving from = 8; the answer is then Content-Range bytes 8-19/20
// with the last 12 bytes. "206-elsewhere" answers from 2 whatever was asked. "416" sends no body.
// Any other answer sends the whole body under a different ETag.
void AnswerRange(const std::string& answer, const RecordedRequest& request,
                 Connection& connection) {
  const std::string range = request.HeaderValue("Range");
  if (range.empty()) {
    connection.Send(HttpResponse(200, "OK", {"ETag: " + kEtag}, kWhole));
  } else if (answer == "206" || answer == "206-other-etag") {
    const std::size_t from = std::stoul(range.substr(6));
    const std::string etag = answer == "206" ? kEtag : "\"v2\"";
    connection.Send(HttpResponse(
        206, "Partial Content",
        {"ETag: " + etag, "Content-Range: bytes " + std::to_string(from) + "-19/20"},
        kWhole.substr(from)));
  } else if (answer == "206-elsewhere") {
    connection.Send(
        HttpResponse(206, "Partial Content", {"Content-Range: bytes 2-19/20"}, kWhole.substr(2)));
  } else if (answer == "416") {
    connection.Send(HttpResponse(416, "Range Not Satisfiable", {"Content-Range: bytes */20"}));
  } else {
    connection.Send(HttpResponse(200, "OK", {"ETag: \"v2\""}, kWhole));
  }
}

class ResumeTest : public ::testing::TestWithParam<ResumeCase> {};

// The sink already holds the first 8 bytes, and heldBytes tells the engine so. Whatever the server
// answers, the sink must end with exactly the 20 whole bytes.
TEST_P(ResumeTest, AsksForTheRestAndKeepsOnlyAWholeBody) {
  const ResumeCase& c = GetParam();
  LoopbackServer server([&](const RecordedRequest& request, Connection& connection) {
    AnswerRange(c.answer, request, connection);
  });
  auto sink = std::make_shared<RecordingSink>(kWhole.substr(0, 8));
  auto session = NewSession();
  const TransferId id = session->Start(
      {.url = server.Url("/a.m4a"), .heldBytes = 8, .validator = c.validator, .sink = sink});
  const TransferResult result = RunToEnd(*session, id);
  EXPECT_EQ(result.outcome, TransferOutcome::kDone);
  EXPECT_EQ(sink->bytes, c.body);
  EXPECT_EQ(sink->begins, c.begins);
  std::vector<std::string> ranges;
  for (const RecordedRequest& request : server.Requests())
    ranges.push_back(request.HeaderValue("Range") + "|" + request.HeaderValue("If-Range"));
  EXPECT_EQ(ranges, c.ranges);
}

// A matching 206 appends from 8 in one request, and without a validator the request carries no
// If-Range. A 200 replaces the body within that same request. A 416, a 206 with another ETag, or a
// 206 starting at 2 instead of 8 is discarded and followed by a second request with neither header
// ("|"). Each of these begins the sink at 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResumeTest,
    ::testing::Values(
        ResumeCase{"PartialAppends", kEtag, "206", kWhole, {"bytes=8-|" + kEtag}, {8}},
        ResumeCase{"PartialWithoutValidator", "", "206", kWhole, {"bytes=8-|"}, {8}},
        ResumeCase{"WholeStartsOver", kEtag, "200", kWhole, {"bytes=8-|" + kEtag}, {0}},
        ResumeCase{"UnsatisfiableStartsOver", kEtag, "416", kWhole,
                   {"bytes=8-|" + kEtag, "|"}, {0}},
        ResumeCase{"ChangedValidatorStartsOver", kEtag, "206-other-etag", kWhole,
                   {"bytes=8-|" + kEtag, "|"}, {0}},
        ResumeCase{"PartFromElsewhereStartsOver", "", "206-elsewhere", kWhole, {"bytes=8-|", "|"},
                   {0}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct FailureCase {
  const char* name;
  // Null means no server is started and the transfer goes to address.
  test::Handler server;  // null: the address alone decides
  std::string address;   // used when there is no server
  TransferLimits limits;
  TransferOutcome outcome;
  std::string words;     // DescribeOutcome of the result
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

const std::string kOk = "HTTP/1.1 200 OK\r\n";

// The waits allow 1 s without data and under 1024 bytes per second for 2 s. Silent ends on the
// idle wait. Trickling is expected to end as stalled rather than timed out at its 800 ms pace.
// TooBigAnnounced holds after three bytes, so its kTooBig comes from the announced length. A 404
// still ends as kDone: the exchange finished, and its description names the status.
std::vector<FailureCase> FailureCases() {
  const TransferLimits waits{.receiveIdle = 1s, .lowSpeedBytesPerSecond = 1024,
                             .lowSpeedWindow = 2s};
  return {
      {"Refused", nullptr, "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/",
       waits,
       TransferOutcome::kRefused, "the connection was refused"},
      {"Silent", test::SendThenHold(""), "", waits, TransferOutcome::kTimedOut,
       "no answer within 1 s"},
      {"Trickling", test::Trickle(kOk + "Content-Length: 8\r\n\r\n", "abcdefgh", 800ms), "",
       waits, TransferOutcome::kStalled, "the answer came too slowly for 2 s"},
      {"CutShort", test::SendThenClose(kOk + "Content-Length: 100\r\n\r\nonly part"), "", waits,
       TransferOutcome::kCutShort, "the connection ended before the answer was whole"},
      {"TooBig", test::SendThenClose(HttpResponse(200, "OK", {}, std::string(100, 'x'))), "",
       TransferLimits{.bodyLimit = 10}, TransferOutcome::kTooBig, "the answer was too big to hold"},
      {"TooBigAnnounced", test::SendThenHold(kOk + "Content-Length: 99999999999\r\n\r\nabc"), "",
       TransferLimits{.bodyLimit = 10}, TransferOutcome::kTooBig, "the answer was too big to hold"},
      {"NotAWebAddress", nullptr, "ftp://127.0.0.1/a", {}, TransferOutcome::kBadAddress,
       "the address is not a web address"},
      {"MalformedHost", nullptr, "http://[::1/a", {}, TransferOutcome::kBadAddress,
       "the address is not a web address"},
      {"UnknownHost", nullptr, "http://no-such-host.invalid/a", {},
       TransferOutcome::kCouldNotResolve, "the host name was not found"},
      {"ErrorStatus", test::SendThenClose(HttpResponse(404, "Not Found", {}, "gone")), "", {},
       TransferOutcome::kDone, "answered 404"},
  };
}

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

// Starts a server only for cases that have a handler; otherwise the case's address alone decides
// the outcome. The detail is streamed so a wrong outcome shows why.
TEST_P(FailureTest, EachKindOfEndIsNamed) {
  const FailureCase& c = GetParam();
  std::unique_ptr<LoopbackServer> server;
  if (c.server) server = std::make_unique<LoopbackServer>(c.server);
  auto session = NewSession();
  const TransferId id =
      session->Start({.url = server ? server->Url("/a") : c.address, .limits = c.limits});
  const TransferResult result = RunToEnd(*session, id);
  EXPECT_EQ(result.outcome, c.outcome) << result.detail;
  EXPECT_EQ(DescribeOutcome(result), c.words);
}

INSTANTIATE_TEST_SUITE_P(Servers, FailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Answers each request with its own request line and a Retry-After header, closing nothing, so a
// connection can be kept.
test::Handler Pages() {
  return [](const RecordedRequest& request, Connection& connection) {
    connection.Send(HttpResponse(200, "OK", {"Retry-After: 7"}, request.requestLine));
  };
}

// The connection number the server gave each request, in the order the requests came.
std::vector<int> ConnectionsOf(const LoopbackServer& server) {
  std::vector<int> connections;
  for (const RecordedRequest& request : server.Requests()) connections.push_back(request.connection);
  return connections;
}

// Three transfers run one after another on one session must all use connection 1.
TEST(SessionTest, ConnectionsAreKeptWithinASession) {
  LoopbackServer server(Pages());
  auto session = NewSession();
  for (int k = 0; k < 3; ++k) {
    const TransferResult result = RunToEnd(*session, session->Start({.url = server.Url("/p")}));
    EXPECT_EQ(result.outcome, TransferOutcome::kDone);
  }
  EXPECT_EQ(session->ConnectionsOpened(), 1u);
  EXPECT_EQ(ConnectionsOf(server), (std::vector{1, 1, 1}));
}

// A server that closes a kept-alive connection when the next request comes on it, unanswered (as
// one whose keep-alive ran out just then): the request is made again on a new connection and
// ends, with no limits set that would end a wait.
TEST(SessionTest, ARequestOnAConnectionTheServerClosedIsMadeAgain) {
  // Guards the per-connection counts across handler calls.
  std::mutex mutex;
  std::map<int, int> requestsOn;  // by connection
  LoopbackServer server([&](const RecordedRequest& request, Connection& connection) {
    bool first = false;
    {
      const std::lock_guard lock(mutex);
      // The first request on a connection is answered, and any later one is closed unanswered.
      // Transfer 1 uses connection 1. Transfer 2 reuses 1, is closed, and is made again on 2.
      // Transfer 3 reuses 2, is closed, and is made again on 3, giving 1,1,2,2,3.
      first = ++requestsOn[request.connection] == 1;
    }
    if (first)
      connection.Send(HttpResponse(200, "OK", {}, request.requestLine));
    else
      connection.Close();
  });
  auto session = NewSession();
  for (int k = 0; k < 3; ++k) {
    const TransferResult result = RunToEnd(*session, session->Start({.url = server.Url("/p")}));
    EXPECT_EQ(result.outcome, TransferOutcome::kDone) << result.detail;
    EXPECT_EQ(Text(result.body), "GET /p HTTP/1.1");
  }
  EXPECT_EQ(ConnectionsOf(server), (std::vector{1, 1, 2, 2, 3}));
}

// The second session must open connection 2 even though the first session's connection 1 had ended
// cleanly.
TEST(SessionTest, NoConnectionPassesToAnotherSession) {
  LoopbackServer server(Pages());
  {
    auto session = NewSession();
    EXPECT_TRUE(RunToEnd(*session, session->Start({.url = server.Url("/p")})).Done());
  }
  auto other = NewSession();
  EXPECT_TRUE(RunToEnd(*other, other->Start({.url = server.Url("/q")})).Done());
  EXPECT_EQ(ConnectionsOf(server), (std::vector{1, 2}));
}

// The first answer redirects. The result must carry only the final 200's head: no Location, and
// header names matched without regard to case. Progress must end finished, with received equal to
// the 300000 announced, and never go backwards.
TEST(SessionTest, TheResultCarriesTheFinalHeadAndProgressIsTold) {
  const std::string body(300000, 'b');
  LoopbackServer server([&](const RecordedRequest& request, Connection& connection) {
    if (request.requestLine.starts_with("GET /moved"))
      connection.Send(HttpResponse(302, "Found", {"Location: /song"}));
    else
      connection.Send(HttpResponse(200, "OK", {"ETag: \"e1\"", "Retry-After: 7"}, body));
  });
  auto session = NewSession();
  std::vector<TransferProgress> told;
  const TransferId id = session->Start(
      {.url = server.Url("/moved"), .onProgress = [&](const TransferProgress& p) { told.push_back(p); }});
  const TransferResult result = RunToEnd(*session, id);
  EXPECT_EQ(result.Status(), 200);
  EXPECT_EQ(result.head.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(result.head.Header("etag"), "\"e1\"");
  EXPECT_EQ(result.head.Header("Retry-After"), "7");
  EXPECT_EQ(result.head.Header("Location"), std::nullopt);
  EXPECT_EQ(result.received, body.size());
  EXPECT_EQ(Text(result.body), body);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().phase, TransferPhase::kFinished);
  EXPECT_EQ(told.back().received, body.size());
  EXPECT_EQ(told.back().announced, body.size());
  for (std::size_t k = 1; k < told.size(); ++k) EXPECT_GE(told[k].received, told[k - 1].received);
}

TEST(SessionTest, ALargeBodyReachesItsSinkWholeAndInOrder) {
  // The six-megabyte body's bytes vary with their position, so a piece delivered out of order or
  // twice would not compare equal.
  std::string body(6 << 20, '\0');
  for (std::size_t k = 0; k < body.size(); ++k) body[k] = static_cast<char>(k * 7 % 251);
  LoopbackServer server([&](const RecordedRequest&, Connection& connection) {
    connection.Send(HttpResponse(200, "OK", {}, body));
  });
  auto session = NewSession();
  auto sink = std::make_shared<RecordingSink>();
  const TransferResult result =
      RunToEnd(*session, session->Start({.url = server.Url("/big.m4a"), .sink = sink}));
  EXPECT_EQ(result.outcome, TransferOutcome::kDone);
  EXPECT_EQ(result.received, body.size());
  EXPECT_TRUE(sink->bytes == body);  // not printed: six megabytes
  // The sink is begun once at 0 and ended once, so the body arrived as one transfer.
  EXPECT_EQ(sink->begins, std::vector<std::uint64_t>{0});
  EXPECT_EQ(sink->ends, std::vector{TransferOutcome::kDone});
}

// RunToEnd's wait hands window events to the hook, which the counter sees. Step only advances
// transfers for up to 10 ms and returns the ids that finished, so its loop must never call the
// hook.
TEST(SessionTest, WaitingHandsTheWindowItsEventsAndStepDoesNot) {
  LoopbackServer server(test::Trickle(kOk + "Content-Length: 3\r\n\r\n", "abc", 200ms));
  {
    EventCounter events;
    auto session = NewSession();
    const TransferResult result = RunToEnd(*session, session->Start({.url = server.Url("/a")}));
    EXPECT_EQ(Text(result.body), "abc");
    EXPECT_GT(events.Calls(), 0);
  }
  {
    EventCounter events;
    auto session = NewSession();
    const TransferId id = session->Start({.url = server.Url("/b")});
    std::vector<TransferId> finished;
    while (finished.empty()) finished = session->Step(10ms);
    EXPECT_EQ(finished, std::vector{id});
    EXPECT_EQ(Text(session->Take(id)->body), "abc");
    EXPECT_EQ(events.Calls(), 0);
  }
}

// The hook cancels once the request has reached the server. The wait must then return the
// cancelled result rather than keep waiting on the silent server. The hook is cleared afterwards
// so that later tests run without it.
TEST(SessionTest, AWindowEventMayCancelTheTransferItWaitsFor) {
  LoopbackServer server(test::SendThenHold(""));
  auto session = NewSession();
  const TransferId id = session->Start({.url = server.Url("/a")});
  InstallEventHook([&] {
    if (!server.Requests().empty()) session->Cancel(id);
  });
  const TransferResult result = RunToEnd(*session, id);
  InstallEventHook({});
  EXPECT_EQ(result.outcome, TransferOutcome::kCancelled);
}

// The sink cancels from inside its first Write. taken being 1 shows that no further Write came
// after the cancel, and End is still called once with kCancelled.
TEST(SessionTest, ASinkMayCancelItsOwnTransfer) {
  // Cancels its transfer on the first piece; the session and the id come after the start.
  class Impatient final : public BodySink {
   public:
    bool Begin(std::uint64_t) override { return true; }
    bool Write(const unsigned char*, std::size_t size) override {
      taken += size;
      session->Cancel(id);
      return true;
    }
    void End(const TransferResult& result) override { ends.push_back(result.outcome); }
    Session* session = nullptr;
    TransferId id = 0;
    std::size_t taken = 0;
    std::vector<TransferOutcome> ends;
  };
  LoopbackServer server(test::Trickle(kOk + "Content-Length: 4\r\n\r\n", "abcd", 50ms));
  auto session = NewSession();
  auto sink = std::make_shared<Impatient>();
  // Start returns the id only after the sink is passed in, so session and id are set before the
  // loop can deliver the first piece.
  sink->session = session.get();
  sink->id = session->Start({.url = server.Url("/a"), .sink = sink});
  const TransferResult result = RunToEnd(*session, sink->id);
  EXPECT_EQ(result.outcome, TransferOutcome::kCancelled);
  EXPECT_EQ(sink->taken, 1u);
  EXPECT_EQ(sink->ends, std::vector{TransferOutcome::kCancelled});
}

TEST(SessionTest, AStopOfTheProgramCancelsEveryTransfer) {
  LoopbackServer server(test::SendThenHold(""));
  auto session = NewSession();
  auto sink = std::make_shared<RecordingSink>();
  const TransferId one = session->Start({.url = server.Url("/a"), .sink = sink});
  const TransferId two = session->Start({.url = server.Url("/b")});
  session->RunUntil([&] { return server.Requests().size() == 2; });
  // The stop request is program-wide. It makes RunUntil return even with a predicate that is never
  // true, and it cancels both transfers. It is cleared at once so later tests run normally.
  RequestStop();
  session->RunUntil([] { return false; });
  ClearStopRequest();
  EXPECT_EQ(session->Take(one)->outcome, TransferOutcome::kCancelled);
  EXPECT_EQ(session->Take(two)->outcome, TransferOutcome::kCancelled);
  EXPECT_EQ(sink->ends, std::vector{TransferOutcome::kCancelled});
}

// A Write returning false ends the transfer as kSinkRefused, which is described as a file that
// could not be written.
TEST(SessionTest, ARefusingSinkEndsTheTransfer) {
  class FullDisk final : public BodySink {
   public:
    bool Begin(std::uint64_t) override { return true; }
    bool Write(const unsigned char*, std::size_t) override { return false; }
  };
  LoopbackServer server(Pages());
  auto session = NewSession();
  const TransferResult result = RunToEnd(
      *session, session->Start({.url = server.Url("/a"), .sink = std::make_shared<FullDisk>()}));
  EXPECT_EQ(result.outcome, TransferOutcome::kSinkRefused);
  EXPECT_EQ(DescribeOutcome(result), "the file could not be written");
}

// Four 20000-byte bodies under a cap of 400000 bytes per second for the session. The cap may slow
// them, but each must still receive all 20000 bytes.
TEST(SessionTest, ARateCapStillLetsEveryTransferFinish) {
  LoopbackServer server([](const RecordedRequest&, Connection& connection) {
    connection.Send(HttpResponse(200, "OK", {}, std::string(20000, 'r')));
  });
  auto session = NewSession({.maxBytesPerSecond = 400000});
  std::vector<TransferId> ids;
  for (int k = 0; k < 4; ++k) ids.push_back(session->Start({.url = server.Url("/r")}));
  session->RunUntil([&] { return session->RunningCount() == 0; });
  for (TransferId id : ids) EXPECT_EQ(session->Take(id)->received, 20000u);
}

}  // namespace
}  // namespace singrove::net
