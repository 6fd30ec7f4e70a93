#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace singrove::test {

// Counts the calls of ProcessPendingEvents while it is installed as the event hook (from its
// construction to Stop), and how many of them came while a loopback server held a connection
// silent. A server thread may wait for the count, so that a test can stage "silent until the
// window has had its events n times" without measuring time.
class EventCounter {
 public:
  EventCounter();
  ~EventCounter();
  EventCounter(const EventCounter&) = delete;
  EventCounter& operator=(const EventCounter&) = delete;

  // Removes the hook; the counts stay as they are.
  void Stop();
  long Calls() const;
  long CallsWhileHeld() const;
  // Waits until Calls() reaches count; false when the time ran out first.
  bool WaitForCalls(long count, std::chrono::milliseconds most) const;

 private:
  void Note();

  mutable std::mutex mutex_;
  mutable std::condition_variable called_;
  long calls_ = 0;
  long callsWhileHeld_ = 0;
  bool installed_ = true;
};

}  // namespace singrove::test
