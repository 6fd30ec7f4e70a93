/*
 * Measures a run's speed over a window of about three seconds of byte samples. It also estimates
 * the time left from the average time per fetched recording since Begin.
 */
#include "app/ArchiveMeter.h"

#include <cmath>

namespace singrove {
namespace {

constexpr auto kSpeedWindow = std::chrono::seconds(3);

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

void ArchiveMeter::Begin(Clock::time_point now) {
  begun_ = now;
  last_ = now;
  fetched_ = 0;
  points_.clear();
  points_.push_back({now, 0});
}

void ArchiveMeter::Sample(Clock::time_point now, std::uint64_t bytes, std::size_t fetched) {
  last_ = now;
  fetched_ = fetched;
  // Front points are dropped while the second point is older than the window, so the first may lie
  // just outside it. For example, samples at 0, 1, 2 and 5 s keep 1, 2 and 5.
  points_.push_back({now, bytes});
  while (points_.size() > 2 && now - points_[1].at > kSpeedWindow) points_.pop_front();
}

double ArchiveMeter::BytesPerSecond() const {
  if (points_.size() < 2) return 0;
  const Point& first = points_.front();
  const Point& last = points_.back();
  const double seconds = Seconds(last.at - first.at);
  if (seconds <= 0 || last.bytes < first.bytes) return 0;
  return static_cast<double>(last.bytes - first.bytes) / seconds;
}

std::optional<std::int64_t> ArchiveMeter::SecondsLeft(std::size_t remaining) const {
  if (remaining == 0) return 0;
  if (fetched_ == 0) return std::nullopt;
  // For example, 60 s for 12 fetched is 5 s each, so 7 remaining take 35 s.
  const double each = Seconds(last_ - begun_) / static_cast<double>(fetched_);
  return static_cast<std::int64_t>(std::ceil(each * static_cast<double>(remaining)));
}

}  // namespace singrove
