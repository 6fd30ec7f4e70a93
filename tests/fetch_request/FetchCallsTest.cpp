// What the fetcher hands the request object, in which order, and what it makes of the answer;
// checked on an object that writes down its calls.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fetch/FetchWithRequestObject.h"
#include "tests/fetch_request/RecordingRequestObject.h"

namespace singrove {
namespace {

using test::RecordingRequestObject;
using Calls = std::vector<std::string>;

// The fetched address; it also has to reappear as the Referer value and inside the expected Open
// call, so every expected string is built from it.
constexpr std::string_view kUrl = "http://127.0.0.1:9/song.m4a";
// The User-Agent value the fetcher is expected to add by default; the expected header calls and
// completed blocks use it verbatim.
const std::string kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The five default headers in the order the fetcher is expected to hand them over when the
// caller's block has none: Accept, Referer (the fetched url), Accept-Language, User-Agent and
// Content-Type, each recorded as name|value.
Calls DefaultHeaderCalls(std::string_view url) {
  return {"SetRequestHeader(Accept|*/*)", "SetRequestHeader(Referer|" + std::string(url) + ")",
          "SetRequestHeader(Accept-Language|zh-cn)",
          "SetRequestHeader(User-Agent|" + kUserAgent + ")",
          "SetRequestHeader(Content-Type|application/x-www-form-urlencoded)"};
}

// Concatenates call lists in the given order, so an expected sequence can be written as a prefix,
// the defaults and a suffix.
Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The calls from the first header onwards are left out.
Calls CallsBeforeHeaders(const Calls& calls) {
  // Copies calls until the first SetRequestHeader, so a case lists only timeouts, proxy,
  // credentials, Open and options; with no header call at all, the whole list comes back.
  Calls before;
  for (const std::string& call : calls) {
    if (call.starts_with("SetRequestHeader")) break;
    before.push_back(call);
  }
  return before;
}

// Keeps every SetRequestHeader call in order and drops the rest, so header cases don't depend on
// the preparation calls around them.
Calls HeaderCalls(const Calls& calls) {
  Calls headers;
  for (const std::string& call : calls) {
    if (call.starts_with("SetRequestHeader")) headers.push_back(call);
  }
  return headers;
}

// Every object the fetcher makes through the installed factory appends to the one calls_ vector,
// so calls from several fetches in a test pile up in the order they were made.
class FetchCallsTest : public ::testing::Test {
 protected:
  // SetUp gives every test a factory with an empty answer, even one that never calls Answer;
  // TearDown removes it because the factory captures this fixture, which is destroyed after the
  // test.
  void SetUp() override { Answer({}); }
  void TearDown() override { InstallRequestObjectFactory(nullptr); }

  // Every object made from now on answers with response.
  void Answer(test::RecordedResponse response, bool sendFails = false) {
    // The lambda copies response and sendFails; each call makes a fresh object that records into
    // the same calls_ through the captured this.
    InstallRequestObjectFactory([this, response, sendFails] {
      return std::make_unique<RecordingRequestObject>(&calls_, response, sendFails);
    });
  }

  // Calls from every object made during the test, in order.
  Calls calls_;
};

// A call without options. The expected order is timeouts, Open, the option, the five default
// headers, a Send with empty text, then body, headers and status are read. The zero byte in the
// body shows that it isn't cut there.
TEST_F(FetchCallsTest, DownloadMakesTheCallsOfAPlainGet) {
  Answer({.body = {'a', 0, 'b'}, .headers = "Content-Length: 3\r\n", .status = 200});
  const Bytes body = FetchWithRequestObject(kUrl);
  EXPECT_EQ(body, (Bytes{'a', 0, 'b'}));
  EXPECT_EQ(calls_, Join({{"SetTimeouts(15000,15000,15000,15000)",
                           "Open(GET,http://127.0.0.1:9/song.m4a,false)", "SetOption(4,13056)"},
                          DefaultHeaderCalls(kUrl),
                          {"Send(text:)", "TakeResponseBody", "GetAllResponseHeaders", "Status"}}));
}

// One set of options and the calls expected before the first header; PrintTo makes gtest print the
// case name rather than the struct's bytes.
struct PreparationCase {
  const char* name;
  FetchWithRequestObjectOptions options;
  Calls expected;  // the calls before the first header
  friend void PrintTo(const PreparationCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class FetchPreparationTest : public FetchCallsTest,
                             public ::testing::WithParamInterface<PreparationCase> {};

// Only the prefix before the headers is compared, so each case shows what its options change
// without restating the defaults.
TEST_P(FetchPreparationTest, PreparesTheObject) {
  FetchWithRequestObject(kUrl, GetParam().options);
  EXPECT_EQ(CallsBeforeHeaders(calls_), GetParam().expected);
}

// Pieces most preparation cases share: the default GET Open, the 15000 timeouts and the option
// every case expects just before the headers.
const std::string kOpenGet = "Open(GET," + std::string(kUrl) + ",false)";
const std::string kTimeouts15 = "SetTimeouts(15000,15000,15000,15000)";
const std::string kIgnoreCertificateErrors = "SetOption(4,13056)";

// The cases are made in a function, not as arguments of ::testing::Values: GCC 12 at -O3 takes
// the options' empty std::function in those temporaries for uninitialised (a false
// -Wmaybe-uninitialized).
std::vector<PreparationCase> PreparationCases() {
  // Traced: method 1 opens POST, 2 opens HEAD, while 3 and -1 fall back to GET. Timeout -1 leaves
  // SetTimeouts out, -5 gives the default 15000, and 20 gives 20000 on all four. INT_MAX times
  // 1000 would overflow an int, so 2147483647 is expected instead. A proxy user without a proxy
  // changes nothing. SetProxy and SetCredentials come before Open, a missing password is handed
  // over empty, and unset flags go out as 1. noRedirect adds SetOption(6,0) after Open, ahead of
  // the option every case has.
  return {
      {"MethodOneIsPost",
       {.method = 1},
       {kTimeouts15, "Open(POST," + std::string(kUrl) + ",false)", kIgnoreCertificateErrors}},
      {"MethodTwoIsHead",
       {.method = 2},
       {kTimeouts15, "Open(HEAD," + std::string(kUrl) + ",false)", kIgnoreCertificateErrors}},
      {"MethodThreeIsGet", {.method = 3}, {kTimeouts15, kOpenGet, kIgnoreCertificateErrors}},
      {"NegativeMethodIsGet", {.method = -1}, {kTimeouts15, kOpenGet, kIgnoreCertificateErrors}},
      {"TimeoutMinusOneKeepsTheObjectsOwn",
       {.timeoutSeconds = -1},
       {kOpenGet, kIgnoreCertificateErrors}},
      {"NegativeTimeoutIsTheDefault",
       {.timeoutSeconds = -5},
       {kTimeouts15, kOpenGet, kIgnoreCertificateErrors}},
      {"TimeoutInSeconds",
       {.timeoutSeconds = 20},
       {"SetTimeouts(20000,20000,20000,20000)", kOpenGet, kIgnoreCertificateErrors}},
      {"HugeTimeoutStaysInRange",
       {.timeoutSeconds = INT_MAX},
       {"SetTimeouts(2147483647,2147483647,2147483647,2147483647)", kOpenGet,
        kIgnoreCertificateErrors}},
      {"ProxyUserWithoutProxyIsIgnored",
       {.proxyUser = "u", .proxyPassword = "p"},
       {kTimeouts15, kOpenGet, kIgnoreCertificateErrors}},
      {"ProxyWithoutUser",
       {.proxy = "127.0.0.1:8080"},
       {kTimeouts15, "SetProxy(2,127.0.0.1:8080)", kOpenGet, kIgnoreCertificateErrors}},
      {"ProxyCredentialsAreForTheProxy",
       {.proxy = "127.0.0.1:8080", .proxyUser = "u", .proxyPassword = "p"},
       {kTimeouts15, "SetProxy(2,127.0.0.1:8080)", "SetCredentials(u,p,1)", kOpenGet,
        kIgnoreCertificateErrors}},
      {"ExplicitCredentialFlagsZeroStays",
       {.proxy = "127.0.0.1:8080", .proxyUser = "u", .credentialFlags = 0},
       {kTimeouts15, "SetProxy(2,127.0.0.1:8080)", "SetCredentials(u,,0)", kOpenGet,
        kIgnoreCertificateErrors}},
      {"NoRedirectComesBeforeTheCertificateFlags",
       {.noRedirect = true},
       {kTimeouts15, kOpenGet, "SetOption(6,0)", kIgnoreCertificateErrors}}};
}

// Uses each case's name as the gtest parameter name, so a failure is reported under names such as
// MethodOneIsPost.
INSTANTIATE_TEST_SUITE_P(Cases, FetchPreparationTest, ::testing::ValuesIn(PreparationCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The caller's CRLF-separated header block and cookie string going in, and the block written back
// together with the header calls expected.
struct HeaderBlockCase {
  const char* name;
  const char* block;
  const char* cookies;
  Text completed;  // the block written back
  Calls calls;     // the header calls
  friend void PrintTo(const HeaderBlockCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class FetchHeaderBlockTest : public FetchCallsTest,
                             public ::testing::WithParamInterface<HeaderBlockCase> {};

// Block and cookies are copied into locals because the fetcher gets pointers to them and writes
// the completed block back through the first.
TEST_P(FetchHeaderBlockTest, CompletesTheBlockAndHandsItOver) {
  Text block = GetParam().block;
  Text cookies = GetParam().cookies;
  FetchWithRequestObject(kUrl, {.cookies = &cookies, .requestHeaders = &block});
  EXPECT_EQ(block, GetParam().completed);
  EXPECT_EQ(HeaderCalls(calls_), GetParam().calls);
}

// Default lines as they are appended to a block, each led by CRLF, so an expected block reads: the
// caller's lines, the Accept line, then these.
const std::string kReferer = "\r\nReferer: " + std::string(kUrl);
const std::string kRestOfDefaults = "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kUserAgent +
                                    "\r\nContent-Type: application/x-www-form-urlencoded";

// An empty block gets all five defaults. Cookies go out first as a Cookie header but are not
// written into the block. Lower-case accept doesn't stop the Accept default, yet X-Accept does, so
// only four defaults follow it. A line without a colon gives SetRequestHeader(|), an empty line
// gives no call, and a value keeps colons after the first one. A block that already ends in CRLF
// still gets a CRLF before Accept. Spaces and the \xA1 byte pairs around name and value are
// trimmed. A complete block is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchHeaderBlockTest,
    ::testing::Values(
        HeaderBlockCase{"EmptyBlockGetsTheFiveDefaults", "", "",
                        "Accept: */*" + kReferer + kRestOfDefaults, DefaultHeaderCalls(kUrl)},
        HeaderBlockCase{"CookiesComeFirst", "", "a=1; b=2",
                        "Accept: */*" + kReferer + kRestOfDefaults,
                        Join({{"SetRequestHeader(Cookie|a=1; b=2)"}, DefaultHeaderCalls(kUrl)})},
        HeaderBlockCase{"LowerCaseAcceptIsNotTheAcceptHeader", "accept: text/html", "",
                        "accept: text/html\r\nAccept: */*" + kReferer + kRestOfDefaults,
                        Join({{"SetRequestHeader(accept|text/html)"}, DefaultHeaderCalls(kUrl)})},
        HeaderBlockCase{
            "AnyNameEndingInAcceptCounts",
            "X-Accept: 1",
            "",
            "X-Accept: 1" + kReferer + kRestOfDefaults,
            {"SetRequestHeader(X-Accept|1)", "SetRequestHeader(Referer|" + std::string(kUrl) + ")",
             "SetRequestHeader(Accept-Language|zh-cn)",
             "SetRequestHeader(User-Agent|" + kUserAgent + ")",
             "SetRequestHeader(Content-Type|application/x-www-form-urlencoded)"}},
        HeaderBlockCase{
            "LineWithoutColonAndEmptyLines", "Foo\r\n\r\nX-Url: http://a:1/b\r\n", "",
            "Foo\r\n\r\nX-Url: http://a:1/b\r\n\r\nAccept: */*" + kReferer + kRestOfDefaults,
            Join({{"SetRequestHeader(|)", "SetRequestHeader(X-Url|http://a:1/b)"},
                  DefaultHeaderCalls(kUrl)})},
        HeaderBlockCase{
            "SpacesAroundNameAndValueGo", "  X-Id \xA1\xA1:\xA1\xA1 7 a  ", "",
            "  X-Id \xA1\xA1:\xA1\xA1 7 a  \r\nAccept: */*" + kReferer + kRestOfDefaults,
            Join({{"SetRequestHeader(X-Id|7 a)"}, DefaultHeaderCalls(kUrl)})},
        HeaderBlockCase{
            "CompleteBlockStaysAsItIs",
            "Accept: a\r\nReferer: r\r\nAccept-Language: l\r\nUser-Agent: u\r\nContent-Type: c",
            "",
            "Accept: a\r\nReferer: r\r\nAccept-Language: l\r\nUser-Agent: u\r\nContent-Type: c",
            {"SetRequestHeader(Accept|a)", "SetRequestHeader(Referer|r)",
             "SetRequestHeader(Accept-Language|l)", "SetRequestHeader(User-Agent|u)",
             "SetRequestHeader(Content-Type|c)"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Three fetches into one calls_. Given bytes, the fetcher sends them in place of the text, while
// an empty bytes buffer counts as none. The expected bytes string is built with length 15 so that
// its embedded zero stays inside it.
TEST_F(FetchCallsTest, SendsTheBytesBodyBeforeTheTextBody) {
  const Bytes bytes = {'x', 0, 'y'};
  const Bytes none;
  FetchWithRequestObject(kUrl, {.bodyText = "a=1"});
  FetchWithRequestObject(kUrl, {.bodyText = "a=1", .bodyBytes = &bytes});
  FetchWithRequestObject(kUrl, {.bodyText = "a=1", .bodyBytes = &none});
  Calls sends;
  for (const std::string& call : calls_) {
    if (call.starts_with("Send")) sends.push_back(call);
  }
  EXPECT_EQ(sends,
            (Calls{"Send(text:a=1)", std::string("Send(bytes:x\0y)", 15), "Send(text:a=1)"}));
}

// What the object returns as headers, the held cookies before and after, and the header text and
// new-cookie list the caller gets back.
struct ResponseCase {
  const char* name;
  Text headers;  // as the object gives them
  Text cookiesIn;
  Text responseHeaders;  // as the caller gets them
  Text newCookies;
  Text cookiesOut;
  friend void PrintTo(const ResponseCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class FetchResponseTest : public FetchCallsTest,
                          public ::testing::WithParamInterface<ResponseCase> {};

// A status of 404 shows that body and status come back for error answers as well; the outputs
// start as "stale" and -1, so each check proves that they were overwritten.
TEST_P(FetchResponseTest, ReadsHeadersAndCookies) {
  Answer({.body = {'o', 'k'}, .headers = GetParam().headers, .status = 404});
  Text cookies = GetParam().cookiesIn;
  Text newCookies = "stale";
  Text responseHeaders = "stale";
  int status = -1;
  const Bytes body = FetchWithRequestObject(kUrl, {.cookies = &cookies,
                                                   .newCookies = &newCookies,
                                                   .responseHeaders = &responseHeaders,
                                                   .status = &status});
  EXPECT_EQ(body, (Bytes{'o', 'k'}));
  EXPECT_EQ(status, 404);
  EXPECT_EQ(responseHeaders, GetParam().responseHeaders);
  EXPECT_EQ(newCookies, GetParam().newCookies);
  EXPECT_EQ(cookies, GetParam().cookiesOut);
}

// Set-Cookie in any case comes back spelled Set-Cookie. newCookies holds each name=value taken
// from before the first ';' with spaces around '=' removed, joined by ';', while the held list
// uses "; ". The X-Set-Cookie-Policy line adds an empty item ("a=1;") but nothing to the held
// list. A new value replaces the held one and the new ones go first ("b=3; a=1"), and a value of
// deleted removes the cookie. Without Set-Cookie the held list is still stripped of spaces,
// duplicates and deleted entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchResponseTest,
    ::testing::Values(
        ResponseCase{
            "SetCookieInAnyCase",
            "Set-Cookie: a=1; path=/\r\nset-cookie: b=2\r\nSET-COOKIE: c = 3 ; HttpOnly\r\n", "",
            "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nSet-Cookie: c = 3 ; HttpOnly\r\n",
            "a=1;b=2;c=3", "a=1; b=2; c=3"},
        ResponseCase{"LineNamingSetCookieWithoutTheColonGivesAnEmptyItem",
                     "Set-Cookie: a=1\r\nX-Set-Cookie-Policy: strict; x\r\n", "",
                     "Set-Cookie: a=1\r\nX-Set-Cookie-Policy: strict; x\r\n", "a=1;", "a=1"},
        ResponseCase{"NewCookieReplacesTheHeldOne", "Set-Cookie: b=3\r\n", "a=1; b=2",
                     "Set-Cookie: b=3\r\n", "b=3", "b=3; a=1"},
        ResponseCase{"DeletedCookieGoes", "Set-Cookie: a=deleted; expires=Thu, 01 Jan 1970\r\n",
                     "a=1; b=2", "Set-Cookie: a=deleted; expires=Thu, 01 Jan 1970\r\n", "a=deleted",
                     "b=2"},
        ResponseCase{"WithoutSetCookieTheHeldListIsNormalised", "Content-Length: 2\r\n",
                     "x = 1; y=deleted; x = 1", "Content-Length: 2\r\n", "", "x=1"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Even though the object has an answer ready, a failed Send gives an empty body, empty headers and
// new cookies, and status 0, yet the held cookies are still normalised from "a = 1; a = 1" to
// "a=1".
TEST_F(FetchCallsTest, FailedSendLeavesEmptyOutputsAndNormalisedCookies) {
  Answer({.body = {'x'}, .headers = "Set-Cookie: a=2\r\n", .status = 200}, /*sendFails=*/true);
  Text cookies = "a = 1; a = 1";
  Text newCookies = "stale";
  Text responseHeaders = "stale";
  int status = -1;
  const Bytes body = FetchWithRequestObject(kUrl, {.cookies = &cookies,
                                                   .newCookies = &newCookies,
                                                   .responseHeaders = &responseHeaders,
                                                   .status = &status});
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(newCookies, "");
  EXPECT_EQ(cookies, "a=1");
}

// A refused Open leaves the caller's object on its earlier request, with that request's answer:
// nothing more is handed to the object, nothing is read from it, and the call ends as after a
// failed Send.
TEST_F(FetchCallsTest, RefusedOpenSendsNothingAndEndsAsAFailedSend) {
  // A caller-owned object whose Open fails while it still holds an earlier answer with a body, a
  // Set-Cookie and status 200; none of that may show up in the outputs.
  Calls callersCalls;
  RecordingRequestObject callers(
      &callersCalls, {.body = {'o', 'l', 'd'}, .headers = "Set-Cookie: a=2\r\n", .status = 200},
      /*sendFails=*/false, /*openFails=*/true);
  Text block = "X-Mine: 1";
  Text cookies = "a = 1; a = 1; b=deleted";
  Text newCookies = "stale";
  Text responseHeaders = "stale";
  int status = -1;
  bool sinkCalled = false;
  const Bytes body = FetchWithRequestObject(
      kUrl, {.cookies = &cookies,
             .newCookies = &newCookies,
             .requestHeaders = &block,
             .responseHeaders = &responseHeaders,
             .status = &status,
             .requestObject = &callers,
             .bodySink = [&](const unsigned char*, std::size_t) { return sinkCalled = true; }});
  // Only the timeouts and Open reach the object: no option, no header, no Send and no reads.
  EXPECT_EQ(callersCalls, (Calls{kTimeouts15, kOpenGet}));
  EXPECT_TRUE(body.empty());
  EXPECT_FALSE(sinkCalled);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(newCookies, "");
  EXPECT_EQ(cookies, "a=1");
  // The block is still completed with the defaults even though none of its headers reached the
  // object, and b=deleted is dropped from the cookies.
  EXPECT_EQ(block, "X-Mine: 1\r\nAccept: */*" + kReferer + kRestOfDefaults);
}

// A factory that yields null: the fetcher returns an empty body and leaves every output as it was,
// even unnormalised cookies and the uncompleted block, unlike a failed Send or Open.
TEST_F(FetchCallsTest, WritesNothingWhenNoObjectCanBeMade) {
  InstallRequestObjectFactory([] { return std::unique_ptr<RequestObject>(); });
  Text block = "X-Keep: 1";
  Text cookies = "a = 1";
  Text newCookies = "n";
  Text responseHeaders = "h";
  int status = 5;
  const Bytes body = FetchWithRequestObject(kUrl, {.cookies = &cookies,
                                                   .newCookies = &newCookies,
                                                   .requestHeaders = &block,
                                                   .responseHeaders = &responseHeaders,
                                                   .status = &status});
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(block, "X-Keep: 1");
  EXPECT_EQ(cookies, "a = 1");
  EXPECT_EQ(newCookies, "n");
  EXPECT_EQ(responseHeaders, "h");
  EXPECT_EQ(status, 5);
}

// Given the caller's object, the fetcher doesn't need the null factory: calls go to that object
// alone, calls_ stays empty, and the preparation matches that of a made object.
TEST_F(FetchCallsTest, RunsOnTheCallersObjectWithoutMakingOne) {
  InstallRequestObjectFactory([] { return std::unique_ptr<RequestObject>(); });
  Calls callersCalls;
  RecordingRequestObject callers(&callersCalls, {.body = {'1'}, .headers = "", .status = 200});
  EXPECT_EQ(FetchWithRequestObject(kUrl, {.requestObject = &callers}), Bytes{'1'});
  EXPECT_EQ(CallsBeforeHeaders(callersCalls),
            (Calls{kTimeouts15, kOpenGet, kIgnoreCertificateErrors}));
  EXPECT_TRUE(calls_.empty());
}

// An object that cannot stream hands its whole body to the sink at once; a refusal there reads as
// a failed exchange.
TEST_F(FetchCallsTest, ASinkTakesTheWholeBodyOfAnObjectThatCannotStream) {
  Answer({.body = {'a', 0, 'b'}, .headers = "", .status = 200});
  // Runs once with a sink that accepts and once with one that refuses. Both times the sink gets
  // the whole body, zero byte included, and the returned body stays empty; a refusal turns the
  // status into 0.
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    Bytes taken;
    int status = -1;
    const Bytes body = FetchWithRequestObject(
        kUrl, {.status = &status, .bodySink = [&](const unsigned char* data, std::size_t size) {
                 taken.insert(taken.end(), data, data + size);
                 return accept;
               }});
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(taken, (Bytes{'a', 0, 'b'}));
    EXPECT_EQ(status, accept ? 200 : 0);
  }
}

}  // namespace
}  // namespace singrove
