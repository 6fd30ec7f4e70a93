#pragma once

#include <cstddef>

namespace singrove::test {

// The few socket calls the loopback servers make, on POSIX sockets or on Winsock (chosen by the
// build). A socket is an int: Windows' socket handles are kernel handles, 32 bits significant.

// A TCP socket listening on 127.0.0.1 at a free port, written to *port; -1 on failure.
int ListenOnLoopback(int* port);
// The next connection on listener, sending what it is given at once (no Nagle delay); -1 when
// none is waiting or on failure.
int AcceptConnection(int listener);
// True when socket can be read (or accepted from) within milliseconds; false on a failure too.
bool WaitReadable(int socket, int milliseconds, bool* failed);
// Reads up to size bytes; 0 when the peer closed, below 0 on failure.
long ReceiveSome(int socket, char* data, std::size_t size);
// Writes up to size bytes without raising a signal when the peer has gone; below 0 on failure.
long SendSome(int socket, const char* data, std::size_t size);
// Ends both directions of a connection; a blocked read on it returns.
void ShutdownSocket(int socket);
void CloseSocket(int socket);

}  // namespace singrove::test
