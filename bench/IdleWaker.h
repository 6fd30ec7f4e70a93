#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "bench/GapMeter.h"
#include "bench/ThreadWait.h"

namespace singrove::bench {

// A thread that does nothing but wake every 10 ms, measured like the window's thread: the longest
// stretch between two of its wake-ups, and that stretch less its waits for a processor. What any
// thread sees on the machine at the time, beside which the window's figures are read.
class IdleWaker {
 public:
  IdleWaker()
      : thread_([this] {
          GapMeter wall;
          wall.Start();
          auto last = GapMeter::Clock::now();
          std::optional<double> lastWaited = WaitedForProcessorMs();
          while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            wall.Tick();
            const auto now = GapMeter::Clock::now();
            const std::optional<double> waited = WaitedForProcessorMs();
            if (waited && lastWaited) {
              const double gap = std::chrono::duration<double, std::milli>(now - last).count();
              longestLessWaitMs_ = std::max(longestLessWaitMs_, gap - (*waited - *lastWaited));
            }
            last = now;
            lastWaited = waited;
          }
          longestMs_ = wall.LongestMs();
        }) {}
  ~IdleWaker() { Stop(); }
  IdleWaker(const IdleWaker&) = delete;
  IdleWaker& operator=(const IdleWaker&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // After Stop.
  double LongestMs() const { return longestMs_; }
  double LongestLessWaitMs() const { return longestLessWaitMs_; }

 private:
  std::atomic<bool> stop_{false};
  double longestMs_ = 0;
  double longestLessWaitMs_ = 0;
  std::thread thread_;  // last: it starts once the members above are ready
};

}  // namespace singrove::bench
