/*
 * A test HTTP server: an accept thread starts one worker thread per connection, and each worker
 * reads requests in turn, records a copy under the mutex and passes it to the test's handler. The
 * mutex guards recorded requests, open sockets and workers; stopping_ is atomic, so the loops read
 * it without the lock.
 */
#include "tests/support/LoopbackServer.h"

#include "tests/support/Sockets.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace singrove::test {
namespace {

std::atomic<int> gHeldConnections{0};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Reads from a socket into a buffer, so that the request parser can ask for lines and byte counts.
class SocketReader {
 public:
  explicit SocketReader(int socket) : socket_(socket) {}

  // One line without its CR LF; false when the peer closed first.
  bool ReadLine(std::string& line) {
    // Checks the buffer before receiving, so bytes past a line stay for the next read.
    for (;;) {
      const auto end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      if (!Fill()) return false;
    }
  }

  bool ReadBytes(std::size_t count, std::string& out) {
    while (buffer_.size() < count) {
      if (!Fill()) return false;
    }
    out.append(buffer_, 0, count);
    buffer_.erase(0, count);
    return true;
  }

 private:
  bool Fill() {
    char chunk[65536];
    const long got = ReceiveSome(socket_, chunk, sizeof chunk);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int socket_;
  std::string buffer_;
};

// Each chunk is a hex size line, e.g. "1a" for 26 bytes, then the data and CR LF. Size 0 ends the
// body, after which trailer lines are skipped up to the empty one.
bool ReadChunkedBody(SocketReader& reader, std::string& body) {
  for (;;) {
    std::string sizeLine;
    if (!reader.ReadLine(sizeLine)) return false;
    const std::size_t size = std::strtoul(sizeLine.c_str(), nullptr, 16);
    if (size == 0) {
      std::string trailer;
      do {
        if (!reader.ReadLine(trailer)) return false;
      } while (!trailer.empty());
      return true;
    }
    std::string crlf;
    if (!reader.ReadBytes(size, body) || !reader.ReadBytes(2, crlf)) return false;
  }
}

bool ReadRequest(SocketReader& reader, RecordedRequest& request) {
  if (!reader.ReadLine(request.requestLine)) return false;
  std::string line;
  for (;;) {
    if (!reader.ReadLine(line)) return false;
    if (line.empty()) break;
    request.headerLines.push_back(line);
  }
  // Chunked wins over Content-Length when a request has both.
  if (EqualsIgnoringCase(request.HeaderValue("Transfer-Encoding"), "chunked")) {
    return ReadChunkedBody(reader, request.body);
  }
  const std::string length = request.HeaderValue("Content-Length");
  if (length.empty()) return true;
  return reader.ReadBytes(std::strtoull(length.c_str(), nullptr, 10), request.body);
}

}  // namespace

// Matches only the text before the first colon, so "content-length: 5" answers "Content-Length"
// with "5".
std::string RecordedRequest::HeaderValue(std::string_view name) const {
  for (const auto& line : headerLines) {
    const auto colon = line.find(':');
    if (colon != std::string::npos && EqualsIgnoringCase(std::string_view(line).substr(0, colon), name)) {
      return Trim(std::string_view(line).substr(colon + 1));
    }
  }
  return {};
}

// One send may write only part of the bytes, hence the loop; after Close nothing more is sent and
// the result is false.
bool Connection::Send(std::string_view bytes) {
  while (!closed_ && !bytes.empty()) {
    const long sent = SendSome(socket_, bytes.data(), bytes.size());
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return !closed_;
}

// Shuts the socket down rather than closing it: Serve still owns the descriptor, sees IsClosed
// after the handler returns, and closes the socket itself.
void Connection::Close() {
  if (closed_) return;
  closed_ = true;
  ShutdownSocket(socket_);
}

// Waits on the server's stop signal, not on the socket, so the client gets nothing until the time
// passes or the server is destroyed.
void Connection::Hold(std::chrono::milliseconds most) {
  ++gHeldConnections;
  server_.WaitForStop(most);
  --gHeldConnections;
}

int HeldConnections() {
  return gHeldConnections;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ListenOnLoopback(&port_);
  if (listener_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Shutting sockets down under the mutex pairs with AcceptLoop's check of stopping_ under it, so no
// socket is added after this pass and left open.
LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int socket : openSockets_) ShutdownSocket(socket);
  }
  stopped_.notify_all();
  // The acceptor notices within one 100 ms poll; the listener is closed only after the join, when
  // no thread still polls it.
  ShutdownSocket(listener_);
  acceptor_.join();
  CloseSocket(listener_);
  for (auto& worker : workers_) worker.join();
}

std::string LoopbackServer::Url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::AcceptLoop() {
  for (;;) {
    bool failed = false;
    const bool readable = WaitReadable(listener_, 100, &failed);
    if (failed || stopping_) return;
    if (!readable) continue;
    const int socket = AcceptConnection(listener_);
    if (socket < 0) continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      CloseSocket(socket);
      return;
    }
    openSockets_.push_back(socket);
    const int number = ++accepted_;
    workers_.emplace_back([this, socket, number] { Serve(socket, number); });
  }
}

void LoopbackServer::Serve(int socket, int number) {
  SocketReader reader(socket);
  Connection connection(socket, *this);
  // Keep-alive: reads requests until a read fails, the handler closes the connection, or the
  // server stops.
  while (!stopping_ && !connection.IsClosed()) {
    RecordedRequest request;
    if (!ReadRequest(reader, request)) break;
    request.connection = number;
    // Recorded before the handler runs, so a test sees the request even when the handler holds.
    Record(request);
    handler_(request, connection);
  }
  // Removed from openSockets_ under the mutex before closing, so the destructor never shuts down
  // an already closed descriptor number.
  std::lock_guard lock(mutex_);
  std::erase(openSockets_, socket);
  CloseSocket(socket);
}

void LoopbackServer::Record(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
}

// True once the server is stopping, false when most passes first; the predicate also covers a stop
// that came before the wait.
bool LoopbackServer::WaitForStop(std::chrono::milliseconds most) {
  std::unique_lock lock(mutex_);
  return stopped_.wait_for(lock, most, [this] { return stopping_.load(); });
}

int UnusedLoopbackPort() {
  int port = 0;
  const int probe = ListenOnLoopback(&port);
  if (probe < 0) return 0;
  CloseSocket(probe);
  return port;
}

// Content-Length always comes from body, e.g. (200, "OK", {}, "hi") gives "HTTP/1.1 200
// OK\r\nContent-Length: 2\r\n\r\nhi".
std::string HttpResponse(int status, std::string_view reason, std::vector<std::string> headerLines,
                         std::string_view body) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const auto& line : headerLines) response += line + "\r\n";
  response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  response += body;
  return response;
}

}  // namespace singrove::test
