#pragma once

#include <time.h>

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

// The processor time the system has charged to the calling thread, in milliseconds. Where the
// kernel does not account interrupts apart (and on a virtual machine whose host takes the
// processor away) this also holds time the thread's own code did not use.
inline double ThreadProcessorMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace singrove::bench
