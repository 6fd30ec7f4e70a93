/*
 * Counts event-hook calls: the constructor installs a hook that calls Note, and Note counts under
 * the mutex and wakes any thread waiting in WaitForCalls. Stop uninstalls the hook only once; the
 * destructor calls it again harmlessly.
 */
#include "tests/support/EventCounter.h"

#include "platform/events/EventHook.h"
#include "tests/support/LoopbackServer.h"

namespace singrove::test {

EventCounter::EventCounter() {
  InstallEventHook([this] { Note(); });
}

EventCounter::~EventCounter() {
  Stop();
}

void EventCounter::Stop() {
  if (!installed_) return;
  InstallEventHook(nullptr);
  installed_ = false;
}

long EventCounter::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

long EventCounter::CallsWhileHeld() const {
  std::lock_guard lock(mutex_);
  return callsWhileHeld_;
}

bool EventCounter::WaitForCalls(long count, std::chrono::milliseconds most) const {
  std::unique_lock lock(mutex_);
  return called_.wait_for(lock, most, [&] { return calls_ >= count; });
}

void EventCounter::Note() {
  {
    std::lock_guard lock(mutex_);
    ++calls_;
    // A call counts as "while held" when the loopback server is holding at least one connection
    // silent at that moment.
    if (HeldConnections() > 0) ++callsWhileHeld_;
  }
  // Waiters are notified after the lock is released.
  called_.notify_all();
}

}  // namespace singrove::test
