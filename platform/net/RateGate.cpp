/*
 * RateGate is a token bucket whose level (bytes_) is topped up by Fill from the time since
 * filled_. Open, Take and Count each fill before they judge or count.
 */
#include "platform/net/RateGate.h"

#include <algorithm>

namespace singrove::net {

void RateGate::SetRate(std::uint64_t bytesPerSecond, Clock::time_point now) {
  rate_ = bytesPerSecond;
  bytes_ = 0;
  filled_ = now;
}

void RateGate::Fill(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - filled_).count();
  filled_ = now;
  // The level is capped at half a second's worth: at 1000 bytes a second it never rises above 500.
  const double most = static_cast<double>(rate_) / 2;
  bytes_ = std::min(most, bytes_ + seconds * static_cast<double>(rate_));
}

bool RateGate::Open(Clock::time_point now) {
  if (rate_ == 0) return true;
  Fill(now);
  // The gate opens only above zero, so a large piece that drove the level negative keeps it shut
  // until refills lift it back.
  return bytes_ > 0;
}

bool RateGate::Take(std::size_t size, Clock::time_point now) {
  if (!Open(now)) return false;
  if (rate_ > 0) bytes_ -= static_cast<double>(size);
  return true;
}

void RateGate::Count(std::size_t size, Clock::time_point now) {
  if (rate_ == 0) return;
  Fill(now);
  bytes_ -= static_cast<double>(size);
}

}  // namespace singrove::net
