// The request object on the wire, against loopback servers that record what arrives and stage
// what a real server may do: redirect, stall, cut the body short, ask for credentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/request/RequestObject.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LoopbackServer.h"

namespace singrove {
namespace {

using namespace std::chrono_literals;
using test::Connection;
using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;
using Lines = std::vector<std::string>;

// The system's request object: on libcurl here, on WinHTTP in the Windows program.
std::unique_ptr<RequestObject> NewObject() {
  // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros can only be used in
  // functions that return void; a missing object is reported and the null pointer is still handed
  // back.
  auto object = CreateSystemRequestObject();
  EXPECT_TRUE(object);
  return object;
}

// A line matches when its text up to the first colon equals the name in any letter case. For
// example, "X" matches "x: 1" but not "X-Early: 1", because the character after the name there is
// '-', not ':'.
bool HasHeaderNamed(const RecordedRequest& request, std::string_view name) {
  return std::ranges::any_of(request.headerLines, [name](const std::string& line) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
             // The casts to unsigned char keep std::tolower away from negative char values, which
             // it does not accept.
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  });
}

// The reads of an object that holds no response.
void ExpectNoResponse(const RequestObject& object) {
  // Used after a failed Send and after a new Open, to show that neither leaves an earlier response
  // readable.
  EXPECT_TRUE(object.ResponseBody().empty());
  EXPECT_EQ(object.GetAllResponseHeaders(), "");
  EXPECT_EQ(object.Status(), 0);
}

// The headers below test three rules: names compare in any letter case; a later value replaces an
// earlier one but the first spelling of the name is kept ("X-One: 2"); and an empty value removes
// the header.
TEST(RequestObjectTest, SendsExactlyTheRequestItWasGiven) {
  LoopbackServer server([](const RecordedRequest&, Connection& connection) {
    connection.Send(HttpResponse(201, "Created", {"X-Reply: yes"}, "made"));
  });
  const auto object = NewObject();
  ASSERT_TRUE(object->Open("POST", server.Url("/form?a=1")));
  EXPECT_TRUE(object->SetRequestHeader("X-One", "1"));
  EXPECT_TRUE(object->SetRequestHeader("x-one", "2"));  // the same header, given again
  EXPECT_TRUE(object->SetRequestHeader("X-Two", "t"));
  EXPECT_TRUE(object->SetRequestHeader("X-Two", ""));  // taken away again
  EXPECT_TRUE(object->SetRequestHeader("Content-Type", "text/plain"));
  // The body holds a zero byte in the middle, so the expected Content-Length of 3 shows the object
  // counts bytes rather than stopping at the zero.
  ASSERT_TRUE(object->Send(Bytes{'a', 0, 'b'}));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /form?a=1 HTTP/1.1");
  // The lines are sorted so their order on the wire does not matter. The expected list is written
  // already sorted: "Content-Length" comes before "Content-Type", then "Host", then "X-One".
  Lines lines = requests[0].headerLines;
  std::ranges::sort(lines);
  // Exactly these four lines are expected, so the object must add nothing beyond Host and
  // Content-Length.
  EXPECT_EQ(lines, (Lines{"Content-Length: 3", "Content-Type: text/plain",
                          "Host: 127.0.0.1:" + std::to_string(server.Port()), "X-One: 2"}));
  EXPECT_EQ(requests[0].body, std::string("a\0b", 3));

  EXPECT_EQ(object->Status(), 201);
  // The status line is not included, each header ends with CRLF, and no blank line follows.
  // Content-Length is 4 because the body "made" has four bytes.
  EXPECT_EQ(object->GetAllResponseHeaders(), "X-Reply: yes\r\nContent-Length: 4\r\n");
  EXPECT_EQ(BytesToText(object->ResponseBody()), "made");
  // TakeResponseBody moves the body out, so a later ResponseBody is empty.
  EXPECT_EQ(BytesToText(object->TakeResponseBody()), "made");
  EXPECT_TRUE(object->ResponseBody().empty());
}

TEST(RequestObjectTest, RefusedCallsChangeNothing) {
  LoopbackServer server([](const RecordedRequest&, Connection& connection) {
    connection.Send(HttpResponse(200, "OK", {}, "fine"));
  });
  const auto object = NewObject();
  // Send and SetRequestHeader are both refused before any Open.
  EXPECT_FALSE(object->Send(""));
  EXPECT_FALSE(object->SetRequestHeader("X-Early", "1"));
  // The URLs cover a scheme other than http, a URL with no scheme, an empty URL and an unclosed
  // bracket in the host.
  for (const char* url : {"ftp://127.0.0.1/x", "127.0.0.1/x", "", "http://[bad/"}) {
    EXPECT_FALSE(object->Open("GET", url)) << url;
  }
  // A method containing a space is refused, and so is an asynchronous Open.
  EXPECT_FALSE(object->Open("GE T", server.Url("/x")));
  EXPECT_FALSE(object->Open("GET", server.Url("/x"), /*async=*/true));

  ASSERT_TRUE(object->Open("GET", server.Url("/kept")));
  // After a good Open, a refused Open leaves the earlier target in place; the request line further
  // down still shows /kept.
  EXPECT_FALSE(object->Open("GET", "ftp://127.0.0.1/other"));
  // Header names that are empty, contain a space or contain a colon are refused. A value with CRLF
  // inside is refused whole, so neither X-Split nor X-Injected reaches the server.
  EXPECT_FALSE(object->SetRequestHeader("", "v"));
  EXPECT_FALSE(object->SetRequestHeader("Bad Name", "v"));
  EXPECT_FALSE(object->SetRequestHeader("X:Colon", "v"));
  EXPECT_FALSE(object->SetRequestHeader("X-Split", "a\r\nX-Injected: 1"));
  // An unknown option number and a value the SSL option does not accept are both refused.
  EXPECT_FALSE(object->SetOption(5, 1));
  EXPECT_FALSE(object->SetOption(kOptionSslErrorIgnoreFlags, 0x4000));
  EXPECT_FALSE(object->SetTimeouts(-2, 0, 0, 0));
  // An empty proxy address, proxy setting 3 and credentials target 2 are all refused.
  EXPECT_FALSE(object->SetProxy(kProxySettingProxy, ""));
  EXPECT_FALSE(object->SetProxy(3, "127.0.0.1:1"));
  EXPECT_FALSE(object->SetCredentials("u", "p", 2));
  // The exchange still goes through, which shows that none of the refusals above broke the object.
  ASSERT_TRUE(object->Send(""));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET /kept HTTP/1.1");
  // "X" checks that nothing from the refused "X:Colon" went out under the name "X".
  for (const char* name : {"X-Early", "X-Split", "X-Injected", "Bad Name", "X"}) {
    EXPECT_FALSE(HasHeaderNamed(requests[0], name)) << name;
  }
  EXPECT_EQ(BytesToText(object->ResponseBody()), "fine");
}

// Only "GET /from " gets the 302; the space ends the match, so "/fromage" would not. The relative
// Location "/to" leads to the plain 200 that every other request gets.
LoopbackServer RedirectingServer() {
  return LoopbackServer([](const RecordedRequest& request, Connection& connection) {
    if (request.requestLine.starts_with("GET /from ")) {
      connection.Send(HttpResponse(302, "Found", {"Location: /to", "X-Hop: 1"}, "moved"));
    } else {
      connection.Send(HttpResponse(200, "OK", {"X-Final: 1"}, "arrived"));
    }
  });
}

// With redirections followed, the status, body and headers all come from the final hop only. The
// 302's X-Hop header does not appear in them.
TEST(RequestObjectTest, FollowsRedirectionsUnlessTurnedOff) {
  LoopbackServer server = RedirectingServer();
  const auto object = NewObject();
  ASSERT_TRUE(object->Open("GET", server.Url("/from")));
  ASSERT_TRUE(object->Send(""));
  EXPECT_EQ(object->Status(), 200);
  EXPECT_EQ(BytesToText(object->ResponseBody()), "arrived");
  EXPECT_EQ(object->GetAllResponseHeaders(), "X-Final: 1\r\nContent-Length: 7\r\n");

  // Set between exchanges, the option still holds for the next Open and Send.
  ASSERT_TRUE(object->SetOption(kOptionEnableRedirects, 0));
  ASSERT_TRUE(object->Open("GET", server.Url("/from")));
  ASSERT_TRUE(object->Send(""));
  EXPECT_EQ(object->Status(), 302);
  EXPECT_EQ(BytesToText(object->ResponseBody()), "moved");
  EXPECT_EQ(object->GetAllResponseHeaders(), "Location: /to\r\nX-Hop: 1\r\nContent-Length: 5\r\n");
}

// Options outlive Open, but request headers and the last response do not.
TEST(RequestObjectTest, KeepsSettingsButNotTheRequestForTheNextExchange) {
  LoopbackServer server = RedirectingServer();
  const auto object = NewObject();
  // Options are taken before any Open, unlike request headers.
  ASSERT_TRUE(object->SetOption(kOptionEnableRedirects, 0));
  // "/first" does not match "GET /from ", so this exchange ends in a 200.
  ASSERT_TRUE(object->Open("GET", server.Url("/first")));
  ASSERT_TRUE(object->SetRequestHeader("X-First", "1"));
  ASSERT_TRUE(object->Send(""));
  ASSERT_TRUE(object->Open("GET", server.Url("/from")));
  // Open alone clears the response from the first exchange.
  ExpectNoResponse(*object);
  ASSERT_TRUE(object->Send(""));
  // The 302 shows that redirections are still off on the second exchange.
  EXPECT_EQ(object->Status(), 302);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(HasHeaderNamed(requests[0], "X-First"));
  EXPECT_FALSE(HasHeaderNamed(requests[1], "X-First"));
}

struct CutCase {
  const char* name;
  std::string response;  // what the server sends before it closes the connection
  // PrintTo makes gtest print the case's name instead of a byte dump of the struct.
  friend void PrintTo(const CutCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class RequestObjectCutTest : public ::testing::TestWithParam<CutCase> {};

// The first request is served whole and the second is cut off, so the object already holds a
// response when the failing Send starts. ExpectNoResponse then shows that the failure dropped it.
TEST_P(RequestObjectCutTest, BodyCutShortFailsAndLeavesNothing) {
  // served is atomic because the handler runs on the server's thread.
  std::atomic<int> served = 0;
  LoopbackServer server([&served](const RecordedRequest&, Connection& connection) {
    // The post-increment means only the very first request sees 0.
    if (served++ == 0) {
      connection.Send(HttpResponse(200, "OK", {"X-Whole: 1"}, "whole"));
    } else {
      connection.Send(GetParam().response);
      connection.Close();
    }
  });
  const auto object = NewObject();
  ASSERT_TRUE(object->Open("GET", server.Url("/file")));
  ASSERT_TRUE(object->Send(""));
  ASSERT_EQ(BytesToText(object->ResponseBody()), "whole");
  EXPECT_FALSE(object->Send(""));
  ExpectNoResponse(*object);
}

const std::string kTenBytes = "0123456789";

// The cases are: 10 bytes against an announced 100; a chunk announced as hex 64 (100 bytes) that
// brings 10; a complete 10-byte chunk ("a") with no closing zero-size chunk; a chunk size that is
// not hexadecimal; and headers with no blank line to end them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestObjectCutTest,
    ::testing::Values(
        CutCase{"ShorterThanAnnounced",
                "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + kTenBytes},
        CutCase{"ChunkCutShort",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n" + kTenBytes},
        CutCase{"ChunksWithoutTheLastOne",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n" + kTenBytes + "\r\n"},
        CutCase{"BrokenChunkSize",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + kTenBytes + "\r\n"},
        CutCase{"HeadersOnly", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A sink that keeps what it takes, and refuses once it holds more than refuseAfter bytes.
struct CollectingSink {
  // The sink returns false once taken holds more than refuseAfter bytes. With refuseAfter 1000,
  // the piece that brings the total to 1001 or more is refused. The default npos never refuses.
  std::string taken;
  // pieces counts the calls, which shows whether the body arrived in several parts.
  int pieces = 0;
  std::size_t refuseAfter = std::string::npos;
  ResponseBodySink Sink() {
    // The lambda captures this, so each call writes into this struct's fields.
    return [this](const unsigned char* data, std::size_t size) {
      taken.append(reinterpret_cast<const char*>(data), size);
      ++pieces;
      return taken.size() <= refuseAfter;
    };
  }
};

TEST(RequestObjectTest, HandsTheBodyToTheSinkInsteadOfKeepingIt) {
  // The body is 1 MiB, so it cannot arrive in a single piece.
  const std::string body(std::size_t{1} << 20, 'b');
  LoopbackServer server([&body](const RecordedRequest&, Connection& connection) {
    connection.Send(HttpResponse(200, "OK", {"X-Kind: audio"}, body));
  });
  const auto object = NewObject();
  CollectingSink sink;
  ASSERT_TRUE(object->SetResponseBodySink(sink.Sink()));
  ASSERT_TRUE(object->Open("GET", server.Url("/audio")));
  ASSERT_TRUE(object->Send(""));
  // EXPECT_TRUE on == rather than EXPECT_EQ, so that a failure does not print two megabyte
  // strings.
  EXPECT_TRUE(sink.taken == body);
  EXPECT_GT(sink.pieces, 1);  // it came piece by piece, as it arrived
  EXPECT_TRUE(object->ResponseBody().empty());
  EXPECT_EQ(object->Status(), 200);
  EXPECT_NE(object->GetAllResponseHeaders().find("X-Kind: audio\r\n"), std::string::npos);

  // The sink stays for the next exchange until it is taken away.
  ASSERT_TRUE(object->Open("GET", server.Url("/again")));
  ASSERT_TRUE(object->Send(""));
  // The second exchange appends another 1 MiB to what the sink already holds.
  EXPECT_EQ(sink.taken.size(), 2 * body.size());
  // An empty function removes the sink. The next body is kept in the object again, and the sink's
  // total stays at two bodies.
  ASSERT_TRUE(object->SetResponseBodySink({}));
  ASSERT_TRUE(object->Open("GET", server.Url("/kept")));
  ASSERT_TRUE(object->Send(""));
  EXPECT_EQ(object->ResponseBody().size(), body.size());
  EXPECT_EQ(sink.taken.size(), 2 * body.size());
}

struct SinkFailureCase {
  const char* name;
  std::string response;  // what the server sends before it closes the connection
  std::size_t refuseAfter;
  friend void PrintTo(const SinkFailureCase& testCase, std::ostream* out) {
    *out << testCase.name;
  }
};

class RequestObjectSinkFailureTest : public ::testing::TestWithParam<SinkFailureCase> {};

// The exchange fails in the same way whether the sink refuses a piece or the transfer breaks, and
// nothing is left to read afterwards.
TEST_P(RequestObjectSinkFailureTest, FailsTheExchangeLikeAnyFailure) {
  LoopbackServer server([](const RecordedRequest&, Connection& connection) {
    connection.Send(GetParam().response);
    connection.Close();
  });
  const auto object = NewObject();
  CollectingSink sink;
  sink.refuseAfter = GetParam().refuseAfter;
  ASSERT_TRUE(object->SetResponseBodySink(sink.Sink()));
  ASSERT_TRUE(object->Open("GET", server.Url("/audio")));
  EXPECT_FALSE(object->Send(""));
  ExpectNoResponse(*object);
}

// In the SinkRefuses case, the 200000-byte body passes 1000 bytes early in the transfer, so the
// sink refuses. The other cases use npos, so their failures come from the broken body alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestObjectSinkFailureTest,
    ::testing::Values(
        SinkFailureCase{"SinkRefuses", HttpResponse(200, "OK", {}, std::string(200000, 'r')),
                        1000},
        SinkFailureCase{"ShorterThanAnnounced",
                        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + kTenBytes,
                        std::string::npos},
        SinkFailureCase{"ChunksWithoutTheLastOne",
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n" +
                            kTenBytes + "\r\n",
                        std::string::npos}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RequestObjectTest, FailsWhenNothingListens) {
  std::string url;
  {
    // The server is built and destroyed inside this scope, so url names a loopback port that no
    // longer listens.
    const LoopbackServer gone([](const RecordedRequest&, Connection&) {});
    url = gone.Url("/nobody");
  }
  const auto object = NewObject();
  // Open still succeeds, because it makes no connection; the failure only comes at Send.
  ASSERT_TRUE(object->Open("GET", url));
  EXPECT_FALSE(object->Send(""));
  ExpectNoResponse(*object);
}

TEST(RequestObjectTest, GivesUpOnAServerThatNeverAnswers) {
  std::atomic<bool> letGo{false};
  LoopbackServer server([&letGo](const RecordedRequest&, Connection& connection) {
    // The connection stays silent for 60 seconds. letGo is still false afterwards only if Send
    // gave up before that.
    connection.Hold(60s);
    letGo = true;
  });
  const auto object = NewObject();
  ASSERT_TRUE(object->SetTimeouts(1000, 1000, 1000, 1000));
  ASSERT_TRUE(object->Open("GET", server.Url("/silent")));
  EXPECT_FALSE(object->Send(""));
  EXPECT_FALSE(letGo) << "it waited for the server to let go instead of giving up by itself";
  ExpectNoResponse(*object);
}

// A body that keeps coming at some kilobytes a second is no trickle, however long it lasts: 2 KiB
// every 400 ms for two seconds, against a receive timeout of one.
TEST(RequestObjectTest, SlowButSteadyBodyOutlastsTheReceiveTimeout) {
  // Five 2048-byte pieces of 'a' to 'e' make 10240 bytes. The loop reads the five letters of the
  // string and not its terminating zero.
  std::string body;
  for (char piece : std::string("abcde")) body += std::string(2048, piece);
  // body is captured by copy for the server's thread, because the test compares against its own
  // copy afterwards.
  LoopbackServer server([body](const RecordedRequest&, Connection& connection) {
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n");
    // Each piece follows a 400 ms pause. That makes about two seconds in all, but each gap stays
    // below the one-second receive timeout.
    for (std::size_t at = 0; at < body.size(); at += 2048) {
      std::this_thread::sleep_for(400ms);
      connection.Send(std::string_view(body).substr(at, 2048));
    }
  });
  const auto object = NewObject();
  ASSERT_TRUE(object->SetTimeouts(1000, 1000, 1000, 1000));
  ASSERT_TRUE(object->Open("GET", server.Url("/slow")));
  ASSERT_TRUE(object->Send(""));
  EXPECT_EQ(BytesToText(object->ResponseBody()), body);
}

TEST(RequestObjectTest, RefusesABodyOverFourGibibytes) {
  std::atomic<bool> letGo{false};
  LoopbackServer server([&letGo](const RecordedRequest&, Connection& connection) {
    // 4294967297 is one more than 4 GiB. Only three body bytes follow, so Send has to fail on the
    // header alone.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\n\r\nabc");
    // The connection then holds for 60 seconds, so waiting for the rest of the body would set
    // letGo.
    connection.Hold(60s);
    letGo = true;
  });
  const auto object = NewObject();
  ASSERT_TRUE(object->Open("GET", server.Url("/huge")));
  EXPECT_FALSE(object->Send(""));
  EXPECT_FALSE(letGo) << "it waited for the rest of the body instead of refusing its length";
  ExpectNoResponse(*object);
}

// The server stays silent until the window has had its events six times, so the exchange
// completes only if the object keeps handing them over while it waits.
TEST(RequestObjectTest, LetsTheWindowProcessEventsWhileItWaits) {
  // Counting starts at construction, before Send begins to wait.
  test::EventCounter events;
  std::atomic<bool> calledWhileSilent{false};
  LoopbackServer server([&](const RecordedRequest&, Connection& connection) {
    // The server thread blocks for up to 30 seconds until six event calls have come, and records
    // whether they came in time.
    calledWhileSilent = events.WaitForCalls(6, 30s);
    connection.Send(HttpResponse(200, "OK", {}, "late"));
  });
  const auto object = NewObject();
  ASSERT_TRUE(object->Open("GET", server.Url("/late")));
  const bool sent = object->Send("");
  // The hook is stopped right after Send, so the count printed on failure covers the exchange
  // only.
  events.Stop();
  ASSERT_TRUE(sent);
  EXPECT_EQ(BytesToText(object->ResponseBody()), "late");
  EXPECT_TRUE(calledWhileSilent) << events.Calls() << " calls";
}

// Answers 401 or 407 with a Basic challenge until the request brings the asked-for header.
LoopbackServer ChallengingServer(int status, std::string_view challenge, std::string_view answer) {
  // [=] copies status and the two string_views; in these tests the views refer to string literals.
  // A request counts as answered when the named header has a non-empty value.
  return LoopbackServer([=](const RecordedRequest& request, Connection& connection) {
    if (request.HeaderValue(answer).empty()) {
      connection.Send(HttpResponse(status, "Authentication Required",
                                   {std::string(challenge) + ": Basic realm=\"r\""}, "who?"));
    } else {
      connection.Send(HttpResponse(200, "OK", {}, "welcome"));
    }
  });
}

TEST(RequestObjectTest, GoesThroughAProxyWithItsCredentials) {
  LoopbackServer proxy = ChallengingServer(407, "Proxy-Authenticate", "Proxy-Authorization");
  const auto object = NewObject();
  ASSERT_TRUE(object->SetProxy(kProxySettingProxy, "127.0.0.1:" + std::to_string(proxy.Port())));
  ASSERT_TRUE(object->SetCredentials("user", "pw", kCredentialsForProxy));
  ASSERT_TRUE(object->Open("GET", "http://127.0.0.1:1/far?x=1"));
  ASSERT_TRUE(object->Send(""));
  EXPECT_EQ(object->Status(), 200);
  EXPECT_EQ(BytesToText(object->ResponseBody()), "welcome");

  const auto requests = proxy.Requests();
  ASSERT_FALSE(requests.empty());
  // Through a proxy, the request line carries the whole URL rather than just the path.
  EXPECT_EQ(requests.back().requestLine, "GET http://127.0.0.1:1/far?x=1 HTTP/1.1");
  // The last request is the one that was let through; its Proxy-Authorization value is compared
  // exactly.
  EXPECT_EQ(requests.back().HeaderValue("Proxy-Authorization"), "Basic dXNlcjpwdw==");
}

TEST(RequestObjectTest, AnswersTheServersCredentialChallenge) {
  LoopbackServer server = ChallengingServer(401, "WWW-Authenticate", "Authorization");
  const auto object = NewObject();
  ASSERT_TRUE(object->SetCredentials("user", "pw", kCredentialsForServer));
  ASSERT_TRUE(object->Open("POST", server.Url("/private")));
  ASSERT_TRUE(object->Send("a=1"));
  EXPECT_EQ(BytesToText(object->ResponseBody()), "welcome");

  const auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  // The last request still carries "a=1", so the POST body was sent again when the request was
  // repeated with credentials after the 401.
  EXPECT_EQ(requests.back().HeaderValue("Authorization"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(requests.back().body, "a=1");
}

}  // namespace
}  // namespace singrove
