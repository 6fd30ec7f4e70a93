#include "tests/hostile/HostileServers.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/support/Sockets.h"

namespace singrove::test {

using namespace std::chrono_literals;

namespace {
// Longer than any fetch of the suite may take; the server's end lets go earlier.
constexpr auto kSilence = 60s;
}  // namespace

Handler SendThenClose(std::string bytes) {
  return [bytes = std::move(bytes)](const RecordedRequest&, Connection& connection) {
    connection.Send(bytes);
    connection.Close();
  };
}

Handler SendThenHold(std::string bytes) {
  return [bytes = std::move(bytes)](const RecordedRequest&, Connection& connection) {
    if (!bytes.empty()) connection.Send(bytes);
    connection.Hold(kSilence);
    connection.Close();
  };
}

Handler Trickle(std::string head, std::string bytes, std::chrono::milliseconds gap) {
  return [head = std::move(head), bytes = std::move(bytes), gap](const RecordedRequest&,
                                                                 Connection& connection) {
    if (!head.empty()) connection.Send(head);
    for (char byte : bytes) {
      if (!connection.Send(std::string_view(&byte, 1))) break;
      connection.Hold(gap);
    }
    connection.Close();
  };
}

Handler RedirectForever() {
  auto hops = std::make_shared<std::atomic<int>>(0);
  return [hops](const RecordedRequest&, Connection& connection) {
    const std::string next = "/loop/" + std::to_string(++*hops);
    connection.Send(HttpResponse(302, "Found", {"Location: " + next}, "again"));
  };
}

SpeakingFirstServer::SpeakingFirstServer(std::string bytes) : bytes_(std::move(bytes)) {
  listener_ = ListenOnLoopback(&port_);
  if (listener_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  acceptor_ = std::thread([this] { Serve(); });
}

SpeakingFirstServer::~SpeakingFirstServer() {
  stopping_ = true;
  acceptor_.join();
  CloseSocket(listener_);
}

std::string SpeakingFirstServer::Url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

// One thread serves every connection: each gets the bytes at once and stays open until the end.
void SpeakingFirstServer::Serve() {
  std::vector<int> connections;
  while (!stopping_) {
    bool failed = false;
    if (!WaitReadable(listener_, 20, &failed)) continue;
    const int socket = AcceptConnection(listener_);
    if (socket < 0) continue;
    connections.push_back(socket);
    for (std::string_view rest = bytes_; !rest.empty();) {
      const long sent = SendSome(socket, rest.data(), rest.size());
      if (sent <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  for (int socket : connections) CloseSocket(socket);
}

}  // namespace singrove::test
