#pragma once

#include <fstream>
#include <optional>

namespace singrove::bench {

// The milliseconds the calling thread has spent ready to run but waiting for a processor, from the
// kernel's scheduler statistics; nothing where the system does not give them. On a busy machine a
// long stretch without events is mostly this wait, which no program can avoid.
inline std::optional<double> WaitedForProcessorMs() {
  std::ifstream statistics("/proc/thread-self/schedstat");
  double runningNs = 0;
  double waitingNs = 0;
  if (!(statistics >> runningNs >> waitingNs)) return std::nullopt;
  return waitingNs / 1e6;
}

}  // namespace singrove::bench
