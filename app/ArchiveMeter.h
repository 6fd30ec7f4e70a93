#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace singrove {

// The speed of a run over its last few seconds, and the time its remaining recordings will take
// at the pace of those it fetched so far.
class ArchiveMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // Begins a run at now.
  void Begin(Clock::time_point now);
  // bytes received so far, and recordings fetched (saved or failed, not those already there).
  void Sample(Clock::time_point now, std::uint64_t bytes, std::size_t fetched);
  double BytesPerSecond() const;
  // Seconds until `remaining` more recordings are fetched; nothing before the first is.
  std::optional<std::int64_t> SecondsLeft(std::size_t remaining) const;

 private:
  struct Point {
    Clock::time_point at;
    std::uint64_t bytes;
  };
  Clock::time_point begun_{};
  Clock::time_point last_{};
  std::size_t fetched_ = 0;
  std::deque<Point> points_;
};

}  // namespace singrove
