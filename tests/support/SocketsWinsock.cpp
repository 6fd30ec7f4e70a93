/*
 * Implements the socket calls on Winsock, starting it once on first use. Sockets travel as int by
 * cutting SOCKET to 32 bits and back. A shutdown does not wake a blocked recv here, so
 * ShutdownSocket records the socket in a set, and ReceiveSome waits for readability in 100 ms
 * steps, returning 0 once its socket is in the set. CloseSocket drops the socket from the set.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

#include "tests/support/Sockets.h"

namespace singrove::test {
namespace {

bool WinsockStarted() {
  // A function-local static runs WSAStartup only once, even when first called from several
  // threads, and keeps its result.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET Native(int socket) { return static_cast<SOCKET>(static_cast<unsigned>(socket)); }
int FromNative(SOCKET socket) {
  return socket == INVALID_SOCKET ? -1 : static_cast<int>(static_cast<unsigned>(socket));
}
// send and recv take an int length, so sizes above INT_MAX are cut to INT_MAX and the transfer is
// reported as partial.
int Chunk(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

// Winsock does not wake a read blocked on a socket that another thread shuts down, as POSIX does:
// reads wait in short steps and end once their socket is in this set.
std::mutex gShutMutex;
std::set<int> gShut;

bool IsShut(int socket) {
  const std::lock_guard lock(gShutMutex);
  return gShut.count(socket) != 0;
}

}  // namespace

int ListenOnLoopback(int* port) {
  if (!WinsockStarted()) return -1;
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(listener);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return FromNative(listener);
}

int AcceptConnection(int listener) {
  const SOCKET socket = ::accept(Native(listener), nullptr, nullptr);
  if (socket != INVALID_SOCKET) {
    const BOOL noDelay = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay);
  }
  return FromNative(socket);
}

bool WaitReadable(int socket, int milliseconds, bool* failed) {
  WSAPOLLFD waiting{Native(socket), POLLRDNORM, 0};
  const int ready = WSAPoll(&waiting, 1, milliseconds);
  *failed = ready < 0;
  // POLLHUP counts as readable so that a peer that has closed lets recv run and report 0.
  return ready > 0 && (waiting.revents & (POLLRDNORM | POLLHUP)) != 0;
}

long ReceiveSome(int socket, char* data, std::size_t size) {
  for (;;) {
    if (IsShut(socket)) return 0;
    bool failed = false;
    if (WaitReadable(socket, 100, &failed)) break;
    if (failed) return -1;
  }
  return ::recv(Native(socket), data, Chunk(size), 0);
}

long SendSome(int socket, const char* data, std::size_t size) {
  return ::send(Native(socket), data, Chunk(size), 0);
}

void ShutdownSocket(int socket) {
  {
    const std::lock_guard lock(gShutMutex);
    gShut.insert(socket);
  }
  ::shutdown(Native(socket), SD_BOTH);
}

// Erased from the set before the handle is closed, so a later socket given the same number does
// not read as shut.
void CloseSocket(int socket) {
  {
    const std::lock_guard lock(gShutMutex);
    gShut.erase(socket);
  }
  ::closesocket(Native(socket));
}

}  // namespace singrove::test
