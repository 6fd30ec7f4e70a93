#pragma once

#include <functional>

namespace singrove::win32 {

// Runs call, a WinHTTP call that may wait on the network, on a worker thread and lets the window
// handle its events on this thread (ProcessPendingEvents, every 10 ms or so) until it returns;
// returns its result, with its GetLastError on this thread. Nested calls (an event handler that
// fetches while a fetch waits) each get a worker of their own.
//
// When the program is asked to stop (RequestStop) before or while the call waits, it returns false
// at once with ERROR_WINHTTP_OPERATION_CANCELLED: a call that began is aborted first (abort runs
// on this thread and closes the call's handle, which ends a waiting call on Windows) and left to
// end on its worker whenever the system lets it (Wine lets a closed call wait on until its server
// or its timeout ends it). So call holds everything it touches by value or shared, never the
// caller's storage; abort closes the handle through its owner, so that nothing closes it twice.
bool CallUnlessStopped(std::function<bool()> call, const std::function<void()>& abort);

// Runs call, a system call that may wait long but must end (a flush to disk), on a worker thread
// and lets the window handle its events on this thread until it returns, stop or not; call may
// use the caller's storage.
void CallWhileHandlingEvents(const std::function<void()>& call);

}  // namespace singrove::win32
