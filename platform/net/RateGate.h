#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace singrove::net {

// A session's cap on the total receive rate of its transfers: a bucket of bytes that fills at
// the rate, holding at most half a second's worth. A transfer takes a piece only while the bucket
// is not empty, and the piece empties it by its size (possibly below zero), so the total keeps to
// the rate over time whatever the size of the pieces.
class RateGate {
 public:
  using Clock = std::chrono::steady_clock;

  // Sets the rate in bytes a second; 0 opens the gate for good.
  void SetRate(std::uint64_t bytesPerSecond, Clock::time_point now);
  // True, counting the piece, when a piece of size may be taken now.
  bool Take(std::size_t size, Clock::time_point now);
  // True when a piece may be taken now.
  bool Open(Clock::time_point now);
  // Counts a piece that was taken already (a reader that asked Open before it read).
  void Count(std::size_t size, Clock::time_point now);

 private:
  void Fill(Clock::time_point now);

  std::uint64_t rate_ = 0;
  double bytes_ = 0;
  Clock::time_point filled_{};
};

}  // namespace singrove::net
