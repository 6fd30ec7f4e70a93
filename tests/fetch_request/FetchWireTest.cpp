// FetchWithRequestObject on the wire, through the libcurl request object, against loopback servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "fetch/FetchWithRequestObject.h"
#include "platform/request/CurlRequestObject.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TlsServer.h"

namespace singrove {
namespace {

using namespace std::chrono_literals;
using test::Connection;
using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;
using Lines = std::vector<std::string>;

// The default User-Agent and Content-Type headers as the server records them, as whole lines.
const std::string kUserAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string kContentTypeLine = "Content-Type: application/x-www-form-urlencoded";

// 1024 bytes going through the values 0 to 255 four times, so any byte that is changed, converted
// as text or cut at zero shows up when compared.
std::string AllByteValues() {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// A loopback server that sends the same prepared response to every request, whatever was asked.
LoopbackServer AnsweringServer(std::string response) {
  return LoopbackServer(
      [response](const RecordedRequest&, Connection& connection) { connection.Send(response); });
}

TEST(FetchWireTest, DownloadSendsTheFiveHeadersAndReturnsTheBytesUnchanged) {
  const std::string audio = AllByteValues();
  LoopbackServer server =
      AnsweringServer(HttpResponse(200, "OK", {"Content-Type: audio/mp4"}, audio));
  const std::string url = server.Url("/audio/a.m4a?s=1&t=2");
  const Bytes body = FetchWithRequestObject(url);
  EXPECT_EQ(body, TextToBytes(audio));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET /audio/a.m4a?s=1&t=2 HTTP/1.1");
  // On the wire the defaults follow the Host line in the order they were handed over, and the
  // Referer is the whole url including its query.
  EXPECT_EQ(requests[0].headerLines,
            (Lines{"Host: 127.0.0.1:" + std::to_string(server.Port()), "Accept: */*",
                   "Referer: " + url, "Accept-Language: zh-cn", kUserAgentLine, kContentTypeLine}));
  EXPECT_EQ(requests[0].body, "");
}

TEST(FetchWireTest, CallersHeadersAndCookiesGoOutAndNewCookiesComeBack) {
  LoopbackServer server =
      AnsweringServer(HttpResponse(200, "OK",
                                   {"Set-Cookie: a=1; path=/", "set-cookie: b=2",
                                    "SET-COOKIE: c = 3 ; HttpOnly", "Set-Cookie: u=9"},
                                   "page"));
  const std::string url = server.Url("/page");
  // A value holding colons, a line without a colon, and the caller's own Accept, which replaces
  // the default; the "Foo" line never reaches the wire.
  Text block = "X-Token: a:b:c\r\nFoo\r\nAccept: text/html";
  Text cookies = "sid = 1; u=2";
  Text newCookies;
  Text responseHeaders;
  int status = 0;
  const Bytes body = FetchWithRequestObject(url, {.method = 1,
                                                  .bodyText = "q=1",
                                                  .cookies = &cookies,
                                                  .newCookies = &newCookies,
                                                  .requestHeaders = &block,
                                                  .responseHeaders = &responseHeaders,
                                                  .status = &status});

  EXPECT_EQ(BytesToText(body), "page");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(block, "X-Token: a:b:c\r\nFoo\r\nAccept: text/html\r\nReferer: " + url +
                       "\r\nAccept-Language: zh-cn\r\n" + kUserAgentLine + "\r\n" +
                       kContentTypeLine);
  // Each Set-Cookie comes back spelled canonically, followed by the Content-Length line of the
  // answer, and the status line is not included.
  EXPECT_EQ(responseHeaders,
            "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nSet-Cookie: c = 3 ; HttpOnly\r\n"
            "Set-Cookie: u=9\r\nContent-Length: 4\r\n");
  // All four cookies are new. u=9 replaces the held u=2, and sid, normalised to sid=1, goes after
  // the new ones.
  EXPECT_EQ(newCookies, "a=1;b=2;c=3;u=9");
  EXPECT_EQ(cookies, "a=1; b=2; c=3; u=9; sid=1");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /page HTTP/1.1");
  // The Cookie header carries the held string as it was before the exchange, spaces included,
  // right after Host and ahead of the caller's lines; Content-Length 3 is the q=1 body.
  EXPECT_EQ(
      requests[0].headerLines,
      (Lines{"Host: 127.0.0.1:" + std::to_string(server.Port()), "Cookie: sid = 1; u=2",
             "X-Token: a:b:c", "Accept: text/html", "Referer: " + url, "Accept-Language: zh-cn",
             kUserAgentLine, kContentTypeLine, "Content-Length: 3"}));
  EXPECT_EQ(requests[0].body, "q=1");
}

// By default the 302 is followed to /to and the final 200 is returned; with noRedirect the 302's
// own body, status and headers come back.
TEST(FetchWireTest, FollowsRedirectionsUnlessTold) {
  LoopbackServer server([](const RecordedRequest& request, Connection& connection) {
    if (request.requestLine.starts_with("GET /from ")) {
      connection.Send(HttpResponse(302, "Found", {"Location: /to"}, "moved"));
    } else {
      connection.Send(HttpResponse(200, "OK", {}, "arrived"));
    }
  });
  int status = 0;
  Text headers;
  EXPECT_EQ(BytesToText(FetchWithRequestObject(server.Url("/from"), {.status = &status})),
            "arrived");
  EXPECT_EQ(status, 200);
  const Bytes moved = FetchWithRequestObject(
      server.Url("/from"), {.responseHeaders = &headers, .status = &status, .noRedirect = true});
  EXPECT_EQ(BytesToText(moved), "moved");
  EXPECT_EQ(status, 302);
  EXPECT_EQ(headers, "Location: /to\r\nContent-Length: 5\r\n");
}

// A 404 is not a failure: its body and status are returned like any other.
TEST(FetchWireTest, ErrorStatusComesWithItsBody) {
  LoopbackServer server = AnsweringServer(HttpResponse(404, "Not Found", {}, "no such song"));
  int status = 0;
  EXPECT_EQ(BytesToText(FetchWithRequestObject(server.Url("/gone"), {.status = &status})),
            "no such song");
  EXPECT_EQ(status, 404);
}

// The proxy answers 407 until a Proxy-Authorization header arrives, so "proxied" comes back only
// if the credentials reached it.
TEST(FetchWireTest, GoesThroughTheProxyWithItsCredentials) {
  LoopbackServer proxy([](const RecordedRequest& request, Connection& connection) {
    if (request.HeaderValue("Proxy-Authorization").empty()) {
      connection.Send(HttpResponse(407, "Proxy Authentication Required",
                                   {"Proxy-Authenticate: Basic realm=\"p\""}, "who?"));
    } else {
      connection.Send(HttpResponse(200, "OK", {}, "proxied"));
    }
  });
  // The target address appears only in the request line the proxy gets; the proxy's answer is the
  // one returned.
  const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
  const Bytes body = FetchWithRequestObject(
      "http://127.0.0.1:1/far", {.proxy = proxyAddress, .proxyUser = "u", .proxyPassword = "p"});
  EXPECT_EQ(BytesToText(body), "proxied");
  const auto requests = proxy.Requests();
  ASSERT_FALSE(requests.empty());
  // The last request is checked because the proxy may first get one without credentials and answer
  // 407 to it.
  EXPECT_EQ(requests.back().requestLine, "GET http://127.0.0.1:1/far HTTP/1.1");
  EXPECT_EQ(requests.back().HeaderValue("Proxy-Authorization"), "Basic dTpw");
  EXPECT_EQ(requests.back().HeaderValue("Referer"), "http://127.0.0.1:1/far");
}

TEST(FetchWireTest, AcceptsASelfSignedServer) {
  for (const char* certificateHost : {"127.0.0.1", "other.invalid"}) {
    const test::TlsServer server(certificateHost, "secure audio");
    int status = 0;
    EXPECT_EQ(BytesToText(FetchWithRequestObject(server.Url("/a.m4a"), {.status = &status})),
              "secure audio")
        << certificateHost;
    EXPECT_EQ(status, 200);
  }
}

struct BrokenCase {
  const char* name;
  // Sent before the close; an empty string makes the server stall.
  std::string response;  // sent before the connection is closed; empty: the server stalls
  friend void PrintTo(const BrokenCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class FetchBrokenExchangeTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FetchBrokenExchangeTest, GivesNothingButNormalisedCookies) {
  const std::string response = GetParam().response;
  // Set only when the stalled server's 60-second hold ends; still false after the fetch means the
  // fetch gave up on its one-second timeout.
  std::atomic<bool> letGo{false};
  LoopbackServer server([response, &letGo](const RecordedRequest&, Connection& connection) {
    if (response.empty()) {
      connection.Hold(60s);
      letGo = true;
    } else {
      connection.Send(response);
      connection.Close();
    }
  });
  // The held cookies are normalised despite the failure, and x=1 from the broken answer is not
  // added.
  Text cookies = "a = 1; b=deleted";
  Text newCookies = "stale";
  Text responseHeaders = "stale";
  int status = -1;
  const Bytes body =
      FetchWithRequestObject(server.Url("/broken"), {.cookies = &cookies,
                                                     .newCookies = &newCookies,
                                                     .responseHeaders = &responseHeaders,
                                                     .status = &status,
                                                     .timeoutSeconds = 1});
  EXPECT_FALSE(letGo) << "it waited for the server to let go instead of giving up by itself";
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(newCookies, "");
  EXPECT_EQ(cookies, "a=1");
}

// The first case announces 100 bytes but sends 9. The second completes a 9-byte chunk, announces
// 0x40 = 64 more and sends 4. The third never answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchBrokenExchangeTest,
    ::testing::Values(
        BrokenCase{"DroppedMidBody",
                   "HTTP/1.1 200 OK\r\nSet-Cookie: x=1\r\nContent-Length: 100\r\n\r\nonly part"},
        BrokenCase{"DroppedMidChunkedBody",
                   "HTTP/1.1 200 OK\r\nSet-Cookie: x=1\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "9\r\nonly part\r\n40\r\nmore"},
        BrokenCase{"NeverAnswers", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FetchWireTest, ReusesTheCallersObject) {
  LoopbackServer server([](const RecordedRequest& request, Connection& connection) {
    if (request.requestLine.starts_with("GET /from ")) {
      connection.Send(HttpResponse(302, "Found", {"Location: /to"}, "moved"));
    } else {
      connection.Send(HttpResponse(200, "OK", {}, "arrived"));
    }
  });
  const auto object = CurlRequestObject::Create();
  ASSERT_TRUE(object);
  // A setting of the caller's own stays on the object through both exchanges.
  ASSERT_TRUE(object->SetOption(kOptionEnableRedirects, 0));
  Text block = "X-First: 1";
  EXPECT_EQ(BytesToText(FetchWithRequestObject(
                server.Url("/from"), {.requestHeaders = &block, .requestObject = object.get()})),
            "moved");
  int status = 0;
  EXPECT_EQ(BytesToText(FetchWithRequestObject(server.Url("/from"),
                                               {.status = &status, .requestObject = object.get()})),
            "moved");
  EXPECT_EQ(status, 302);
  // The object still reports the last status after the fetch, so its answer stays readable to the
  // caller.
  EXPECT_EQ(object->Status(), 302);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first fetch's X-First header doesn't carry over to the second, while the caller's redirect
  // setting does, since both fetches got the 302 body.
  EXPECT_EQ(requests[0].HeaderValue("X-First"), "1");
  EXPECT_EQ(requests[1].HeaderValue("X-First"), "");
}

// An address the object refuses to open must not send the caller's earlier request again.
TEST(FetchWireTest, AnAddressTheCallersObjectRefusesSendsNothing) {
  LoopbackServer server = AnsweringServer(HttpResponse(200, "OK", {"Set-Cookie: s=1"}, "first"));
  const auto object = CurlRequestObject::Create();
  ASSERT_TRUE(object);
  EXPECT_EQ(
      BytesToText(FetchWithRequestObject(server.Url("/first"), {.requestObject = object.get()})),
      "first");
  Text cookies = "a = 1";
  Text responseHeaders = "stale";
  int status = -1;
  const Bytes body =
      FetchWithRequestObject("ftp://127.0.0.1/second", {.cookies = &cookies,
                                                        .responseHeaders = &responseHeaders,
                                                        .status = &status,
                                                        .requestObject = object.get()});
  // The refused address ends as a failed Send would: empty body and headers, status 0, and cookies
  // normalised.
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(cookies, "a=1");
  // The server saw only the first request, so the earlier request was not repeated.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(FetchWireTest, ASinkTakesTheBodyAsItArrivesAndLeavesTheCallersObjectAsItWas) {
  const std::string audio = AllByteValues();
  LoopbackServer server = AnsweringServer(HttpResponse(200, "OK", {}, audio));
  const auto object = CurlRequestObject::Create();
  ASSERT_TRUE(object);
  std::string taken;
  int status = 0;
  const Bytes body = FetchWithRequestObject(
      server.Url("/a.m4a"),
      {.status = &status,
       .requestObject = object.get(),
       .bodySink = [&taken](const unsigned char* data, std::size_t size) {
         taken.append(reinterpret_cast<const char*>(data), size);
         return true;
       }});
  // The body is empty because every byte went to the sink instead, all 1024 of them, in order.
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(taken, audio);
  EXPECT_EQ(status, 200);

  // The next fetch on the object without a sink gets its body back as bytes.
  EXPECT_EQ(FetchWithRequestObject(server.Url("/a.m4a"), {.requestObject = object.get()}),
            TextToBytes(audio));
  // taken is unchanged, so the second fetch didn't go on feeding the earlier sink.
  EXPECT_EQ(taken, audio);
}

}  // namespace
}  // namespace singrove
