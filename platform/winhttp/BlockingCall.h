#pragma once

#include <functional>

namespace singrove::win32 {

// Runs call, a system call that may block on the network, on a worker thread and lets the window
// handle its events on this thread (ProcessPendingEvents, every 10 ms or so) until it returns.
// Nested calls (an event handler that fetches while a fetch waits) each get a worker of their own.
void CallWhileHandlingEvents(const std::function<void()>& call);

// The result of call, run as CallWhileHandlingEvents runs it.
template <typename Call>
auto ResultWhileHandlingEvents(Call call) -> decltype(call()) {
  decltype(call()) result{};
  CallWhileHandlingEvents([&] { result = call(); });
  return result;
}

}  // namespace singrove::win32
