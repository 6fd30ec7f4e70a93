/*
 * Drives FetchPage against a LoopbackServer that records every request. It checks the request
 * line, the order of the header lines, method codes, bodies, proxy use and credentials. It also
 * checks timeouts and failures reported through statusText, and input refused before anything is
 * sent. PageServer answers 200 with a fixed body, and SentLines drops the lines the HTTP library
 * adds itself, so tables can compare only what FetchPage chose to send.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "fetch/FetchPage.h"
#include "tests/support/LoopbackServer.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

using test::Connection;
using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;

// The six default header lines, in the order a plain call must send them.
const std::string kUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
const std::string kAccept = "Accept: text/html, application/xhtml+xml, */*";
const std::string kAcceptEncoding = "Accept-Encoding: gbk, GB2312";
const std::string kAcceptLanguage = "Accept-Language: zh-cn";
const std::string kContentType = "Content-Type: application/x-www-form-urlencoded";
const std::string kCacheControl = "Cache-Control: no-cache";

LoopbackServer PageServer(std::string body = "page") {
  return LoopbackServer([body](const RecordedRequest& request, Connection& connection) {
    std::string response = HttpResponse(200, "OK", {}, body);
    // A HEAD answer keeps its status and headers, including Content-Length 4, but its body is cut
    // off.
    if (request.requestLine.starts_with("HEAD ")) response.resize(response.size() - body.size());
    connection.Send(response);
  });
}

// The header lines of a request other than those the HTTP library writes itself.
std::vector<std::string> SentLines(const RecordedRequest& request) {
  std::vector<std::string> lines;
  // Host and Content-Length depend on the port and the body, so the tables leave them out.
  for (const std::string& line : request.headerLines)
    if (!line.starts_with("Host:") && !line.starts_with("Content-Length:")) lines.push_back(line);
  return lines;
}

TEST(FetchPageExchange, APlainCallSendsAGetWithTheSixDefaultLinesInOrder) {
  LoopbackServer server = PageServer();
  Text statusText;
  // statusText receives the status code and reason from the status line.
  EXPECT_EQ(FetchPage(server.Url("/a/b?x=1&y=2"), {.statusText = &statusText}), "page");
  EXPECT_EQ(statusText, "200 OK");
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.requestLine, "GET /a/b?x=1&y=2 HTTP/1.1");
  EXPECT_EQ(request.HeaderValue("Host"), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(SentLines(request),
            (std::vector<std::string>{kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage,
                                      kContentType, kCacheControl}));
}

struct HeaderRow {
  const char* name;
  std::string requestHeaders;
  const char* cookies;  // null: not given
  std::vector<std::string> sent;
};

// The caller's lines go first; a default line is left out when the block already holds its test
// text. Lines of one name replace one another on the wire, so a caller's lower-case content-type
// gives way to the default line that the case-counting test still appends.
TEST(FetchPageExchange, CallerLinesComeFirstAndSuppressTheDefaultsTheyHold) {
  // "X-Accept: 1" holds the text "Accept: ", so the default Accept line is dropped although the
  // header differs. Given cookies go last as a Cookie line, a caller's Cookie line replaces them,
  // and empty cookies add nothing.
  const HeaderRow rows[] = {
      {"user-agent",
       "user-agent: X",
       nullptr,
       {"user-agent: X", kAccept, kAcceptEncoding, kAcceptLanguage, kContentType, kCacheControl}},
      {"X-Accept holds 'Accept: '",
       "X-Accept: 1",
       nullptr,
       {"X-Accept: 1", kUserAgent, kAcceptEncoding, kAcceptLanguage, kContentType, kCacheControl}},
      {"content-type",
       "content-type: text/plain",
       nullptr,
       {kContentType, kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kCacheControl}},
      {"two caller lines",
       "X-A: 1\r\nAccept-Language: en",
       nullptr,
       {"X-A: 1", "Accept-Language: en", kUserAgent, kAccept, kAcceptEncoding, kContentType,
        kCacheControl}},
      {"cookies",
       "",
       "b=2",
       {kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kContentType, kCacheControl,
        "Cookie: b=2"}},
      {"caller's Cookie line wins",
       "Cookie: a=1",
       "b=2",
       {"Cookie: a=1", kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kContentType,
        kCacheControl}},
      {"cookies given empty",
       "",
       "",
       {kUserAgent, kAccept, kAcceptEncoding, kAcceptLanguage, kContentType, kCacheControl}},
  };
  LoopbackServer server = PageServer();
  for (const HeaderRow& row : rows) {
    // The pointer is passed only when the row gives cookies; null leaves the cookies out.
    Text cookies = row.cookies ? row.cookies : "";
    FetchPage(server.Url("/"),
              {.cookies = row.cookies ? &cookies : nullptr, .requestHeaders = row.requestHeaders});
  }
  const std::vector<RecordedRequest> requests = server.Requests();
  // One request per row, in order, so request i belongs to row i.
  ASSERT_EQ(requests.size(), std::size(rows));
  for (std::size_t i = 0; i < requests.size(); ++i)
    EXPECT_EQ(SentLines(requests[i]), rows[i].sent) << rows[i].name;
}

TEST(FetchPageExchange, SendsTheMethodItIsGivenAndGetForAnyOther) {
  // Codes 0 to 3 give GET, POST, HEAD and PUT; 4 and -1 fall back to GET.
  const std::pair<int, std::string> rows[] = {
      {0, "GET / HTTP/1.1"}, {1, "POST / HTTP/1.1"}, {2, "HEAD / HTTP/1.1"},
      {3, "PUT / HTTP/1.1"}, {4, "GET / HTTP/1.1"},  {-1, "GET / HTTP/1.1"},
  };
  LoopbackServer server = PageServer();
  for (const auto& [method, requestLine] : rows) {
    Text statusText, responseHeaders;
    const Text result = FetchPage(
        server.Url("/"),
        {.method = method, .responseHeaders = &responseHeaders, .statusText = &statusText});
    EXPECT_EQ(server.Requests().back().requestLine, requestLine);
    // A HEAD answer has no body, but its status and headers are there.
    EXPECT_EQ(result, method == 2 ? "" : "page");
    EXPECT_EQ(statusText, "200 OK");
    // The response headers include the status line and end with the blank line.
    EXPECT_EQ(responseHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
  }
}

TEST(FetchPageExchange, APostSendsItsBodyWithTheDefaultContentType) {
  LoopbackServer server = PageServer();
  // The body "a=1" gives Content-Length 3, and the default form Content-Type goes with it.
  FetchPage(server.Url("/form"), {.method = 1, .bodyText = "a=1"});
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.requestLine, "POST /form HTTP/1.1");
  EXPECT_EQ(request.body, "a=1");
  EXPECT_EQ(request.HeaderValue("Content-Length"), "3");
  EXPECT_EQ(request.HeaderValue("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(FetchPageExchange, AnAddressWithoutPathAsksForTheRootAndDropsItsQuery) {
  LoopbackServer server = PageServer();
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // An address with no path, even one with a query, asks for "/". In the last address the fragment
  // "#f" is dropped but the query is kept.
  for (const std::string& url : {base, base + "?x=1", base + "/", base + "/p?q=%20#f"})
    EXPECT_EQ(FetchPage(url), "page") << url;
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].requestLine, "GET / HTTP/1.1");
  EXPECT_EQ(requests[1].requestLine, "GET / HTTP/1.1");
  EXPECT_EQ(requests[2].requestLine, "GET / HTTP/1.1");
  EXPECT_EQ(requests[3].requestLine, "GET /p?q=%20 HTTP/1.1");
}

TEST(FetchPageExchange, GoesThroughTheProxyWithCredentials) {
  LoopbackServer proxy = PageServer("from proxy");
  const std::string proxyServer = "127.0.0.1:" + std::to_string(proxy.Port());
  Text statusText;
  // The origin's ".invalid" name cannot resolve, so this request can only succeed through the
  // proxy, which gets the full address in its request line.
  EXPECT_EQ(FetchPage("http://origin.invalid/x?y=1", {.serverUser = "user",
                                                      .serverPassword = "secret",
                                                      .proxy = proxyServer,
                                                      .proxyUser = "pu",
                                                      .proxyPassword = "pp",
                                                      .statusText = &statusText}),
            "from proxy");
  EXPECT_EQ(statusText, "200 OK");
  const RecordedRequest request = proxy.Requests().at(0);
  EXPECT_EQ(request.requestLine, "GET http://origin.invalid/x?y=1 HTTP/1.1");
  // Server and proxy credentials each go out as a Basic header.
  EXPECT_EQ(request.HeaderValue("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
  EXPECT_EQ(request.HeaderValue("Proxy-Authorization"), "Basic cHU6cHA=");
}

TEST(FetchPageExchange, SendsCredentialsOnlyWhenBothTextsAreGiven) {
  LoopbackServer server = PageServer();
  // A user without a password sends no Authorization.
  FetchPage(server.Url("/"), {.serverUser = "user"});
  FetchPage(server.Url("/"), {.serverUser = "user", .serverPassword = "pw"});
  // Proxy credentials without a proxy are set all the same and go nowhere.
  FetchPage(server.Url("/"), {.proxyUser = "pu", .proxyPassword = "pp"});
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].HeaderValue("Authorization"), "");
  EXPECT_EQ(requests[1].HeaderValue("Authorization"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(requests[2].HeaderValue("Proxy-Authorization"), "");
}

TEST(FetchPageExchange, AServerThatNeverAnswersEndsAfterTheTimeoutAtTheReceiveStep) {
  std::atomic<bool> letGo{false};
  // letGo becomes true only after the 60-second hold ends. Still false at the check, it shows
  // FetchPage gave up on its own within the timeout.
  LoopbackServer server([&letGo](const RecordedRequest&, Connection& connection) {
    connection.Hold(std::chrono::seconds(60));
    letGo = true;
  });
  Text statusText;
  const Text result = FetchPage(server.Url("/"), {.timeoutSeconds = 1, .statusText = &statusText});
  EXPECT_FALSE(letGo) << "it waited for the server to let go instead of giving up by itself";
  EXPECT_EQ(result, "");
  // A request that gets no answer ends with an empty result and status 712.
  EXPECT_EQ(statusText, Gbk("712 服务器未响应!"));
}

// A body that keeps coming at some kilobytes a second is no trickle, however long it lasts: 2 KiB
// every 400 ms for two seconds, against a timeout of one.
TEST(FetchPageExchange, ASlowButSteadyBodyOutlastingTheTimeoutIsReadWhole) {
  std::string body;
  // Five 2 KiB pieces make 10240 bytes, each sent after 400 ms.
  for (char piece : std::string("abcde")) body += std::string(2048, piece);
  LoopbackServer server([body](const RecordedRequest&, Connection& connection) {
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n");
    for (std::size_t at = 0; at < body.size(); at += 2048) {
      connection.Hold(std::chrono::milliseconds(400));
      connection.Send(std::string_view(body).substr(at, 2048));
    }
  });
  Text statusText;
  EXPECT_EQ(FetchPage(server.Url("/"), {.timeoutSeconds = 1, .statusText = &statusText}), body);
  EXPECT_EQ(statusText, "200 OK");
}

TEST(FetchPageExchange, NobodyListeningFailsAtTheSendStep) {
  // The server is destroyed at the end of this block, leaving a port with nothing listening.
  int port = 0;
  {
    LoopbackServer gone = PageServer();
    port = gone.Port();
  }
  Text statusText;
  EXPECT_EQ(
      FetchPage("http://127.0.0.1:" + std::to_string(port) + "/", {.statusText = &statusText}), "");
  // A failed connect ends with an empty result and status 711.
  EXPECT_EQ(statusText, Gbk("711 发送请求失败!"));
}

// Unsafe input is refused before anything reaches the wire.
TEST(FetchPageExchange, RefusesUnsafeAddressesAndHeaderText) {
  LoopbackServer server = PageServer();
  const std::string base = server.Url("/");
  // A space, a tab or CR LF in the path or host, a space before the port, angle brackets, a GBK
  // ideographic space, an empty address and a non-http scheme. Each must end with status 701.
  const std::string addresses[] = {
      base + "a b",
      base + "a\tb",
      base + "a\r\nX-Injected: 1",
      "http://127.0.0.1 :" + std::to_string(server.Port()) + "/",
      "http://127.0.0.1\r\nX-Injected: 1/",
      "http://a<b>/",
      base + Gbk("a　b"),
      "",
      "ftp://127.0.0.1/",
  };
  for (const std::string& url : addresses) {
    Text statusText;
    EXPECT_EQ(FetchPage(url, {.statusText = &statusText}), "");
    EXPECT_EQ(statusText, Gbk("701 解析URL地址失败!")) << url;
  }
  // A bare LF, a bare CR, or CR LF followed by a blank line each refuse the header block with
  // status 710.
  const std::string blocks[] = {"X-A: 1\nX-Injected: 1", "X-A: 1\rX-Injected: 1", "X-A: 1\r\n\n"};
  for (const std::string& block : blocks) {
    Text statusText;
    EXPECT_EQ(FetchPage(base, {.requestHeaders = block, .statusText = &statusText}), "");
    EXPECT_EQ(statusText, Gbk("710 设置协议头失败!"));
  }
  Text cookies = "a=1\r\nX-Injected: 1";
  Text statusText;
  EXPECT_EQ(FetchPage(base, {.cookies = &cookies, .statusText = &statusText}), "");
  EXPECT_EQ(statusText, Gbk("710 设置协议头失败!"));
  // None of the refused calls reached the server.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace singrove
