// A stop of the program ends a WinHTTP call that waits on a silent server at once, in the HTTP
// layer and in the request object: the server still holds the connection silent when the call
// returns, so nothing but the stop can have ended it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/events/EventHook.h"
#include "platform/http/HttpApi.h"
#include "platform/request/RequestObject.h"
#include "tests/hostile/HostileServers.h"
#include "tests/support/LoopbackServer.h"

namespace singrove {
namespace {

// The window's events request a stop once a server holds a request unanswered (and, when given,
// once the test is ready for it: the window gets its events after every call, not only during a
// wait).
class StopWhileHeld {
 public:
  explicit StopWhileHeld(std::function<bool()> ready = [] { return true; }) {
    InstallEventHook([ready = std::move(ready)] {
      if (test::HeldConnections() > 0 && ready()) RequestStop();
    });
  }
  ~StopWhileHeld() {
    InstallEventHook({});
    ClearStopRequest();
  }
  StopWhileHeld(const StopWhileHeld&) = delete;
  StopWhileHeld& operator=(const StopWhileHeld&) = delete;
};

// A request of the HTTP layer to the server, its handles closed with it.
class LayerRequest {
 public:
  explicit LayerRequest(const test::LoopbackServer& server)
      : api_(SystemHttpApi()),
        session_(api_.Open(kHttpAccessNoProxy, u"")),
        connection_(
            api_.Connect(session_, u"127.0.0.1", static_cast<std::uint16_t>(server.Port()))),
        request_(api_.OpenRequest(connection_, u"GET", u"/song", 0)) {}
  ~LayerRequest() {
    api_.CloseHandle(request_);
    api_.CloseHandle(connection_);
    api_.CloseHandle(session_);
  }
  LayerRequest(const LayerRequest&) = delete;
  LayerRequest& operator=(const LayerRequest&) = delete;

  HttpApi& api() { return api_; }
  HttpHandle get() const { return request_; }

 private:
  HttpApi& api_;
  HttpHandle session_;
  HttpHandle connection_;
  HttpHandle request_;
};

TEST(StopEndsWaitTest, AWaitForTheAnswerEnds) {
  test::LoopbackServer server(test::SendThenHold(""));
  LayerRequest request(server);
  ASSERT_NE(request.get(), nullptr);
  StopWhileHeld stop;
  const bool answered = request.api().SendRequest(request.get(), nullptr, 0, 0) &&
                        request.api().ReceiveResponse(request.get());
  EXPECT_FALSE(answered);
  EXPECT_GT(test::HeldConnections(), 0);
}

TEST(StopEndsWaitTest, AWaitForTheRestOfTheBodyEnds) {
  test::LoopbackServer server(
      test::SendThenHold("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"));
  LayerRequest request(server);
  ASSERT_TRUE(request.api().SendRequest(request.get(), nullptr, 0, 0));
  ASSERT_TRUE(request.api().ReceiveResponse(request.get()));
  std::string body;
  StopWhileHeld stop([&body] { return body.size() == 3; });
  char buffer[64];
  std::uint32_t available = 0;
  std::uint32_t read = 0;
  while (
      request.api().QueryDataAvailable(request.get(), available) && available > 0 &&
      request.api().ReadData(request.get(), buffer, std::min<std::uint32_t>(available, 64), read))
    body.append(buffer, read);
  EXPECT_EQ(body, "abc");
  EXPECT_GT(test::HeldConnections(), 0);
}

TEST(StopEndsWaitTest, TheRequestObjectsExchangeEndsAsCancelled) {
  test::LoopbackServer server(test::SendThenHold(""));
  std::unique_ptr<RequestObject> object = CreateRequestObject();
  ASSERT_TRUE(object->Open("GET", server.Url("/song")));
  StopWhileHeld stop;
  EXPECT_FALSE(object->Send(std::string_view()));
  EXPECT_GT(test::HeldConnections(), 0);
  ASSERT_TRUE(object->LastOutcome());
  EXPECT_EQ(object->LastOutcome()->outcome, net::TransferOutcome::kCancelled);
}

}  // namespace
}  // namespace singrove
