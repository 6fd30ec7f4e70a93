/*
 * Implements the socket calls on POSIX sockets, each a thin wrapper; descriptors are opened
 * close-on-exec so that processes the tests fork and exec do not inherit them.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/Sockets.h"

namespace singrove::test {

int ListenOnLoopback(int* port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for a free port, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return listener;
}

int AcceptConnection(int listener) {
  const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket >= 0) {
    const int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  }
  return socket;
}

bool WaitReadable(int socket, int milliseconds, bool* failed) {
  pollfd waiting{socket, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, milliseconds);
  *failed = ready < 0 && errno != EINTR;
  return ready > 0 && (waiting.revents & POLLIN) != 0;
}

long ReceiveSome(int socket, char* data, std::size_t size) { return ::recv(socket, data, size, 0); }

long SendSome(int socket, const char* data, std::size_t size) {
  // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE failure instead of SIGPIPE, which
  // would end the test process.
  return ::send(socket, data, size, MSG_NOSIGNAL);
}

void ShutdownSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }

void CloseSocket(int socket) { ::close(socket); }

}  // namespace singrove::test
