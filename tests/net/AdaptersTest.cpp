// The page fetcher's calls and the request object over the engine: each call is a session of its
// own, long timeouts do not overflow, an upload is the caller's bytes as they were when sent, and
// the request object tells how its exchange ended.
#include <gtest/gtest.h>

#include <climits>

#include "fetch/FetchPage.h"
#include "fetch/FetchWithRequestObject.h"
#include "platform/events/EventHook.h"
#include "platform/request/RequestObject.h"
#include "tests/support/LoopbackServer.h"

namespace singrove {
namespace {

using test::Connection;
using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;

test::Handler Echo() {
  return [](const RecordedRequest& request, Connection& connection) {
    connection.Send(HttpResponse(200, "OK", {}, request.body.empty() ? "page" : request.body));
  };
}

std::vector<int> ConnectionsOf(const LoopbackServer& server) {
  std::vector<int> connections;
  for (const RecordedRequest& request : server.Requests()) connections.push_back(request.connection);
  return connections;
}

TEST(AdaptersTest, NoConnectionSurvivesACall) {
  LoopbackServer server(Echo());
  EXPECT_EQ(FetchPage(server.Url("/a")), "page");
  EXPECT_EQ(FetchPage(server.Url("/b")), "page");
  std::unique_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_NE(object, nullptr);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(FetchWithRequestObject(server.Url("/c"), {.requestObject = object.get()}).size(), 4u);
  EXPECT_EQ(ConnectionsOf(server), (std::vector{1, 2, 3, 4}));
}

TEST(AdaptersTest, TheLongestTimeoutsStillFetch) {
  LoopbackServer server(Echo());
  // 1,073,742 seconds: the connect and resolve waits add up beyond a 32-bit number of ms.
  Text statusText;
  EXPECT_EQ(FetchPage(server.Url("/a"), {.timeoutSeconds = 1073742, .statusText = &statusText}),
            "page");
  EXPECT_EQ(statusText, "200 OK");
  std::unique_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_TRUE(object->SetTimeouts(INT_MAX, INT_MAX, INT_MAX, INT_MAX));
  ASSERT_TRUE(object->Open("GET", server.Url("/b")));
  EXPECT_TRUE(object->Send(std::string_view()));
  EXPECT_EQ(object->Status(), 200);
}

TEST(AdaptersTest, AnUploadIsTheCallersBytesAsTheyWereWhenSent) {
  LoopbackServer server(Echo());
  Bytes body(16 << 20, 'a');
  // The window's events may change the caller's storage while the exchange runs.
  InstallEventHook([&] { std::fill(body.begin(), body.end(), 'b'); });
  std::unique_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_TRUE(object->Open("POST", server.Url("/up")));
  EXPECT_TRUE(object->Send(body));
  InstallEventHook({});
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, std::string(16 << 20, 'a'));
}

TEST(AdaptersTest, TheRequestObjectTellsHowItsExchangeEnded) {
  auto server = std::make_unique<LoopbackServer>(
      [](const RecordedRequest&, Connection& connection) {
        connection.Send(HttpResponse(404, "Not Found", {}, "gone"));
      });
  std::unique_ptr<RequestObject> object = CreateRequestObject();
  EXPECT_FALSE(object->LastOutcome().has_value());
  ASSERT_TRUE(object->Open("GET", server->Url("/a.m4a")));
  EXPECT_TRUE(object->Send(std::string_view()));
  ASSERT_TRUE(object->LastOutcome());
  EXPECT_EQ(object->LastOutcome()->outcome, net::TransferOutcome::kDone);
  EXPECT_EQ(object->LastOutcome()->Status(), 404);
  EXPECT_TRUE(object->LastOutcome()->body.empty());

  const int port = server->Port();
  server.reset();
  ASSERT_TRUE(object->Open("GET", "http://127.0.0.1:" + std::to_string(port) + "/a.m4a"));
  EXPECT_FALSE(object->Send(std::string_view()));
  EXPECT_EQ(object->LastOutcome()->outcome, net::TransferOutcome::kRefused);
}

}  // namespace
}  // namespace singrove
