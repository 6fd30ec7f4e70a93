#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/events/EventHook.h"
#include "platform/http/HttpApi.h"
#include "tests/support/EventCounter.h"
#include "tests/support/LoopbackServer.h"

namespace singrove {
namespace {

using test::Connection;
using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;

std::u16string Wide(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// One exchange through the layer, call by call, as the page fetcher makes it.
struct Call {
  std::uint16_t port = 0;
  std::u16string host = u"127.0.0.1";
  std::u16string method = u"GET";
  std::u16string object = u"/";
  std::u16string headers{};
  std::string body{};
  std::uint32_t accessType = kHttpAccessNoProxy;
  std::u16string proxy{};
  int timeoutMs = 5000;
  std::function<void(HttpApi&, HttpHandle)> prepare{};  // options and credentials
};

struct Outcome {
  bool opened = false, sent = false, received = false, readAll = false;
  std::string headers;  // the raw response headers, narrowed to bytes
  std::string body;
};

Outcome Exchange(const Call& call) {
  HttpApi& api = CurlHttpApi();
  Outcome outcome;
  HttpHandle session = api.Open(call.accessType, call.proxy);
  HttpHandle connection = session ? api.Connect(session, call.host, call.port) : nullptr;
  HttpHandle request =
      connection ? api.OpenRequest(connection, call.method, call.object, 0) : nullptr;
  outcome.opened = request != nullptr;
  if (request) {
    const int t = call.timeoutMs;
    EXPECT_TRUE(api.SetTimeouts(request, t, t, t, t));
    if (call.prepare) call.prepare(api, request);
    if (!call.headers.empty()) {
      EXPECT_TRUE(api.AddRequestHeaders(request, call.headers, 0xA0000000));
    }
    outcome.sent =
        api.SendRequest(request, call.body.data(), static_cast<std::uint32_t>(call.body.size()),
                        static_cast<std::uint32_t>(call.body.size()));
    outcome.received = outcome.sent && api.ReceiveResponse(request);
    if (outcome.received) {
      std::uint32_t available = 0;
      while ((outcome.readAll = api.QueryDataAvailable(request, available)) && available > 0) {
        std::string piece(available, '\0');
        std::uint32_t read = 0;
        if (!api.ReadData(request, piece.data(), available, read)) break;
        outcome.body.append(piece, 0, read);
      }
      std::uint32_t length = 0, index = 0;
      api.QueryHeaders(request, kHttpQueryRawHeadersCrlf, nullptr, length, index);
      std::u16string raw(length / 2, u'\0');
      if (api.QueryHeaders(request, kHttpQueryRawHeadersCrlf, raw.data(), length, index)) {
        for (char16_t c : raw.substr(0, length / 2)) outcome.headers += static_cast<char>(c);
      }
    }
  }
  api.CloseHandle(request);
  api.CloseHandle(connection);
  api.CloseHandle(session);
  return outcome;
}

// Header lines of a recorded request other than those libcurl writes by itself.
std::vector<std::string> CallerLines(const RecordedRequest& request) {
  std::vector<std::string> lines;
  for (const std::string& line : request.headerLines)
    if (!line.starts_with("Host:") && !line.starts_with("Content-Length:")) lines.push_back(line);
  return lines;
}

LoopbackServer OkServer(std::string body = "hello") {
  return LoopbackServer([body](const RecordedRequest& request, Connection& connection) {
    const bool head = request.requestLine.starts_with("HEAD ");
    std::string response = HttpResponse(200, "OK", {"X-Test: 1"}, body);
    if (head) response.resize(response.size() - body.size());
    connection.Send(response);
  });
}

TEST(CurlHttpApi, SendsTheBlockLinesInOrderAndNothingOfItsOwnBesidesHost) {
  LoopbackServer server = OkServer();
  const Outcome outcome = Exchange({.port = static_cast<std::uint16_t>(server.Port()),
                                    .object = u"/a/b?x=1&y=2",
                                    .headers = u"User-Agent: U\r\nX-One: 1\r\nContent-Type: t/p\r\n"
                                               u"X-Empty:\r\nCache-Control: no-cache\r\n"});
  ASSERT_TRUE(outcome.received);
  EXPECT_EQ(outcome.body, "hello");
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.requestLine, "GET /a/b?x=1&y=2 HTTP/1.1");
  EXPECT_EQ(request.headerLines.at(0), "Host: 127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(CallerLines(request),
            (std::vector<std::string>{"User-Agent: U", "X-One: 1", "Content-Type: t/p",
                                      "X-Empty:", "Cache-Control: no-cache"}));
}

TEST(CurlHttpApi, ALineReplacesTheEarlierLineOfItsNameInPlace) {
  LoopbackServer server = OkServer();
  Exchange({.port = static_cast<std::uint16_t>(server.Port()),
            .prepare = [](HttpApi& api, HttpHandle request) {
              EXPECT_TRUE(api.AddRequestHeaders(
                  request, u"content-type: text/plain\r\nX-B: 1\r\nContent-Type: application/x\r\n",
                  0xA0000000));
              EXPECT_TRUE(api.AddRequestHeaders(request, u"X-B: 0\r\nX-C: 2", 0xA0000000));
              EXPECT_TRUE(api.AddRequestHeaders(request, u"X-C: 3", 0x20000000));
            }});
  EXPECT_EQ(
      CallerLines(server.Requests().at(0)),
      (std::vector<std::string>{"Content-Type: application/x", "X-B: 0", "X-C: 2", "X-C: 3"}));
}

TEST(CurlHttpApi, RefusesHeaderBlocksThatWouldCarryALineBreakIntoAnotherHeader) {
  const std::u16string refused[] = {
      u"X-A: 1\nX-Injected: 1",
      u"X-A: 1\rX-Injected: 1",
      u"X-A: 1\r\nX-B: 2\n\nbody",
      std::u16string(u"X-A: 1\0", 7),
      u"NoColon",
      u": value",
      u"Bad Name: 1",
  };
  LoopbackServer server = OkServer();
  for (const std::u16string& block : refused) {
    Exchange({.port = static_cast<std::uint16_t>(server.Port()),
              .prepare = [&block](HttpApi& api, HttpHandle request) {
                EXPECT_FALSE(api.AddRequestHeaders(request, block, 0xA0000000));
              }});
  }
  for (const RecordedRequest& request : server.Requests()) {
    EXPECT_EQ(request.HeaderValue("X-A"), "");
    EXPECT_EQ(request.HeaderValue("X-Injected"), "");
    EXPECT_TRUE(CallerLines(request).empty());
  }
}

TEST(CurlHttpApi, RefusesUnsafeHostsObjectsAndProxies) {
  HttpApi& api = CurlHttpApi();
  HttpHandle session = api.Open(kHttpAccessNoProxy, u"");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(api.Connect(session, u"a b", 80), nullptr);
  EXPECT_EQ(api.Connect(session, u"h\r\nX: 1", 80), nullptr);
  HttpHandle connection = api.Connect(session, u"127.0.0.1", 80);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(api.OpenRequest(connection, u"GET", u"/a b", 0), nullptr);
  EXPECT_EQ(api.OpenRequest(connection, u"GET", u"/a\r\nX: 1", 0), nullptr);
  EXPECT_EQ(api.OpenRequest(connection, u"GE T", u"/", 0), nullptr);
  EXPECT_EQ(api.Open(kHttpAccessNamedProxy, u""), nullptr);
  EXPECT_EQ(api.Open(kHttpAccessNamedProxy, u"h\r\nX: 1"), nullptr);
  EXPECT_EQ(api.Open(kHttpAccessNamedProxy, u"h:port"), nullptr);
  EXPECT_EQ(api.Open(7, u""), nullptr);
  api.CloseHandle(connection);
  api.CloseHandle(session);
}

struct MethodRow {
  std::u16string method;
  std::string body;
  std::string requestLine;
  std::string contentLength;  // "" when the request carries none
};

TEST(CurlHttpApi, SendsEachMethodWithItsBody) {
  const MethodRow rows[] = {
      {u"GET", "", "GET / HTTP/1.1", ""},       {u"POST", "a=1", "POST / HTTP/1.1", "3"},
      {u"POST", "", "POST / HTTP/1.1", "0"},    {u"PUT", "x", "PUT / HTTP/1.1", "1"},
      {u"PUT", "", "PUT / HTTP/1.1", "0"},      {u"HEAD", "", "HEAD / HTTP/1.1", ""},
      {u"DELETE", "", "DELETE / HTTP/1.1", ""}, {u"GET", "q", "GET / HTTP/1.1", "1"},
  };
  for (const MethodRow& row : rows) {
    LoopbackServer server = OkServer();
    const Outcome outcome = Exchange({.port = static_cast<std::uint16_t>(server.Port()),
                                      .method = row.method,
                                      .body = row.body});
    SCOPED_TRACE(row.requestLine + " " + row.body);
    ASSERT_TRUE(outcome.received);
    EXPECT_EQ(outcome.body, row.method == u"HEAD" ? "" : "hello");
    EXPECT_TRUE(outcome.headers.starts_with("HTTP/1.1 200 OK\r\n"));
    const RecordedRequest request = server.Requests().at(0);
    EXPECT_EQ(request.requestLine, row.requestLine);
    EXPECT_EQ(request.HeaderValue("Content-Length"), row.contentLength);
    EXPECT_EQ(request.body, row.body);
    EXPECT_EQ(request.HeaderValue("Content-Type"), "");
    EXPECT_EQ(request.HeaderValue("Expect"), "");
  }
}

TEST(CurlHttpApi, ReturnsBodyBytesAsTheyCameAndTheRawHeadersOfTheResponse) {
  const std::string gzipped("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\xCB\x48\x00\x00", 14);
  LoopbackServer server([&](const RecordedRequest& request, Connection& connection) {
    if (request.requestLine.starts_with("GET /chunked")) {
      connection.Send(
          std::string_view("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "3\r\nab\0\r\n4\r\ncdef\r\n0\r\nX-Trailer: t\r\n\r\n",
                           83));
    } else {
      connection.Send(
          HttpResponse(200, "OK", {"Content-Encoding: gzip", "set-cookie: a=1"}, gzipped));
    }
  });
  const auto port = static_cast<std::uint16_t>(server.Port());
  const Outcome zipped = Exchange({.port = port, .headers = u"Accept-Encoding: gbk, GB2312\r\n"});
  EXPECT_EQ(zipped.body, gzipped);
  EXPECT_EQ(zipped.headers,
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nset-cookie: a=1\r\nContent-Length: 14"
            "\r\n\r\n");
  EXPECT_EQ(server.Requests().at(0).HeaderValue("Accept-Encoding"), "gbk, GB2312");

  const Outcome chunked = Exchange({.port = port, .object = u"/chunked"});
  EXPECT_EQ(chunked.body, std::string("ab\0cdef", 7));
  EXPECT_EQ(chunked.headers, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
}

TEST(CurlHttpApi, QueryHeadersMeasuresThenFills) {
  LoopbackServer server = OkServer();
  HttpApi& api = CurlHttpApi();
  HttpHandle session = api.Open(kHttpAccessNoProxy, u"");
  HttpHandle connection =
      api.Connect(session, u"127.0.0.1", static_cast<std::uint16_t>(server.Port()));
  HttpHandle request = api.OpenRequest(connection, u"GET", u"/", 0);
  std::uint32_t length = 0, index = 0;
  EXPECT_FALSE(api.QueryHeaders(request, kHttpQueryRawHeadersCrlf, nullptr, length, index));
  ASSERT_TRUE(api.SendRequest(request, nullptr, 0, 0));
  ASSERT_TRUE(api.ReceiveResponse(request));
  const std::u16string expected = u"HTTP/1.1 200 OK\r\nX-Test: 1\r\nContent-Length: 5\r\n\r\n";
  EXPECT_FALSE(api.QueryHeaders(request, kHttpQueryRawHeadersCrlf, nullptr, length, index));
  EXPECT_EQ(length, (expected.size() + 1) * 2);
  std::vector<char16_t> buffer(length / 2, u'x');
  std::uint32_t tooShort = length - 2;
  EXPECT_FALSE(api.QueryHeaders(request, kHttpQueryRawHeadersCrlf, buffer.data(), tooShort, index));
  EXPECT_EQ(tooShort, length);
  EXPECT_FALSE(api.QueryHeaders(request, 21, buffer.data(), length, index));
  ASSERT_TRUE(api.QueryHeaders(request, kHttpQueryRawHeadersCrlf, buffer.data(), length, index));
  EXPECT_EQ(length, expected.size() * 2);
  EXPECT_EQ(std::u16string(buffer.data()), expected);
  api.CloseHandle(request);
  api.CloseHandle(connection);
  api.CloseHandle(session);
}

LoopbackServer RedirectingServer() {
  return LoopbackServer([](const RecordedRequest& request, Connection& connection) {
    if (request.requestLine.starts_with("GET /a ")) {
      connection.Send(HttpResponse(302, "Found", {"Location: /b", "Set-Cookie: s=1"}, "moved"));
    } else {
      connection.Send(HttpResponse(200, "OK", {}, "final"));
    }
  });
}

TEST(CurlHttpApi, FollowsRedirectionsAndReportsTheLastResponse) {
  LoopbackServer server = RedirectingServer();
  const Outcome outcome =
      Exchange({.port = static_cast<std::uint16_t>(server.Port()), .object = u"/a"});
  EXPECT_EQ(outcome.body, "final");
  EXPECT_EQ(outcome.headers, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].requestLine, "GET /b HTTP/1.1");
  // No cookie engine: what the redirection set does not come back.
  EXPECT_EQ(requests[1].HeaderValue("Cookie"), "");
}

TEST(CurlHttpApi, DoesNotFollowRedirectionsWhenOption63Is2) {
  LoopbackServer server = RedirectingServer();
  const Outcome outcome = Exchange({.port = static_cast<std::uint16_t>(server.Port()),
                                    .object = u"/a",
                                    .prepare = [](HttpApi& api, HttpHandle request) {
                                      const std::uint32_t cookiesOff = 1, redirectsOff = 2,
                                                          enable = 1;
                                      EXPECT_TRUE(api.SetOption(request, 63, &cookiesOff, 4));
                                      EXPECT_TRUE(api.SetOption(request, 79, &enable, 4));
                                      EXPECT_TRUE(api.SetOption(request, 63, &redirectsOff, 4));
                                      EXPECT_FALSE(api.SetOption(request, 63, &redirectsOff, 2));
                                      EXPECT_FALSE(api.SetOption(request, 31, &enable, 4));
                                    }});
  EXPECT_EQ(outcome.body, "moved");
  EXPECT_TRUE(outcome.headers.starts_with("HTTP/1.1 302 Found\r\nLocation: /b\r\n"));
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CurlHttpApi, GoesThroughTheNamedProxyForItsScheme) {
  LoopbackServer proxy = OkServer("via proxy");
  const std::u16string server = u"127.0.0.1:" + Wide(std::to_string(proxy.Port()));
  for (const std::u16string& name : {server, u"http=" + server, u"https=h:1; http=" + server}) {
    const Outcome outcome = Exchange({.port = 8080,
                                      .host = u"origin.invalid",
                                      .object = u"/x?y=1",
                                      .accessType = kHttpAccessNamedProxy,
                                      .proxy = name});
    EXPECT_EQ(outcome.body, "via proxy");
  }
  for (const RecordedRequest& request : proxy.Requests()) {
    EXPECT_EQ(request.requestLine, "GET http://origin.invalid:8080/x?y=1 HTTP/1.1");
    EXPECT_EQ(request.HeaderValue("Host"), "origin.invalid:8080");
    EXPECT_EQ(request.HeaderValue("Proxy-Connection"), "");
  }
  EXPECT_EQ(proxy.Requests().size(), 3u);

  // A proxy named for HTTPS alone leaves a plain request direct.
  LoopbackServer origin = OkServer("direct");
  const Outcome direct = Exchange({.port = static_cast<std::uint16_t>(origin.Port()),
                                   .accessType = kHttpAccessNamedProxy,
                                   .proxy = u"https=" + server});
  EXPECT_EQ(direct.body, "direct");
  EXPECT_EQ(proxy.Requests().size(), 3u);
}

TEST(CurlHttpApi, SendsBasicCredentialsToServerAndProxy) {
  LoopbackServer proxy = OkServer();
  Exchange({.port = 80,
            .host = u"origin.invalid",
            .accessType = kHttpAccessNamedProxy,
            .proxy = u"127.0.0.1:" + Wide(std::to_string(proxy.Port())),
            .prepare = [](HttpApi& api, HttpHandle request) {
              EXPECT_TRUE(api.SetCredentials(request, 0, 1, u"user", u"pass:word"));
              EXPECT_TRUE(api.SetCredentials(request, 1, 1, u"puser", u"ppass"));
              EXPECT_FALSE(api.SetCredentials(request, 0, 2, u"user", u"pass"));
              EXPECT_FALSE(api.SetCredentials(request, 2, 1, u"user", u"pass"));
            }});
  const RecordedRequest request = proxy.Requests().at(0);
  EXPECT_EQ(request.HeaderValue("Authorization"), "Basic dXNlcjpwYXNzOndvcmQ=");
  EXPECT_EQ(request.HeaderValue("Proxy-Authorization"), "Basic cHVzZXI6cHBhc3M=");
}

TEST(CurlHttpApi, EndsAfterTheReceiveTimeoutWhenTheServerNeverAnswers) {
  std::atomic<bool> letGo{false};
  LoopbackServer server([&letGo](const RecordedRequest&, Connection& connection) {
    connection.Hold(std::chrono::seconds(60));
    letGo = true;
  });
  const Outcome outcome =
      Exchange({.port = static_cast<std::uint16_t>(server.Port()), .timeoutMs = 500});
  EXPECT_TRUE(outcome.sent);
  EXPECT_FALSE(outcome.received);
  EXPECT_FALSE(letGo) << "it waited for the server to let go instead of giving up by itself";
}

TEST(CurlHttpApi, FailsTheBodyWhenItStopsComing) {
  LoopbackServer server([](const RecordedRequest&, Connection& connection) {
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    connection.Hold(std::chrono::seconds(20));
  });
  const Outcome outcome =
      Exchange({.port = static_cast<std::uint16_t>(server.Port()), .timeoutMs = 500});
  EXPECT_TRUE(outcome.received);
  EXPECT_EQ(outcome.body, "part");
  EXPECT_FALSE(outcome.readAll);
}

TEST(CurlHttpApi, FailsToSendWhenNobodyListens) {
  int port = 0;
  {
    LoopbackServer gone = OkServer();
    port = gone.Port();
  }
  const Outcome outcome = Exchange({.port = static_cast<std::uint16_t>(port)});
  EXPECT_TRUE(outcome.opened);
  EXPECT_FALSE(outcome.sent);
}

// The server stays silent until the toolkit has had its events five times, so the exchange
// completes only if the layer keeps calling it while it waits.
TEST(CurlHttpApi, LetsTheToolkitProcessEventsWhileItWaits) {
  test::EventCounter events;
  std::atomic<bool> calledWhileSilent{false};
  LoopbackServer server([&](const RecordedRequest&, Connection& connection) {
    calledWhileSilent = events.WaitForCalls(5, std::chrono::seconds(30));
    connection.Send(HttpResponse(200, "OK", {}, "late"));
  });
  const Outcome outcome = Exchange({.port = static_cast<std::uint16_t>(server.Port())});
  events.Stop();
  EXPECT_EQ(outcome.body, "late");
  EXPECT_TRUE(calledWhileSilent) << events.Calls() << " calls";
}

TEST(CurlHttpApi, ANestedExchangeInsideTheEventHookRunsOnItsOwn) {
  LoopbackServer slow([](const RecordedRequest&, Connection& connection) {
    connection.Hold(std::chrono::milliseconds(300));
    connection.Send(HttpResponse(200, "OK", {}, "outer"));
  });
  LoopbackServer fast = OkServer("inner");
  std::string inner;
  InstallEventHook([&] {
    if (!inner.empty()) return;
    inner = "running";
    inner = Exchange({.port = static_cast<std::uint16_t>(fast.Port())}).body;
  });
  const Outcome outer = Exchange({.port = static_cast<std::uint16_t>(slow.Port())});
  InstallEventHook({});
  EXPECT_EQ(outer.body, "outer");
  EXPECT_EQ(inner, "inner");
}

}  // namespace
}  // namespace singrove
