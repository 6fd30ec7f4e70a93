#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace singrove::test {

// Lets the timer of a headless window fire until done holds; false when it did not within a bound
// that a working program never reaches.
template <typename Window>
bool TickUntil(Window& window, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    window.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace singrove::test
