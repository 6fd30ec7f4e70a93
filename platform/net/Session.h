#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/net/Transfer.h"

namespace singrove::net {

using TransferId = std::uint64_t;

// How a session waits.
struct SessionOptions {
  // While RunUntil or WaitForAny waits, the window gets its events (ProcessPendingEvents) at the
  // engine's one cadence. Turn this off for a session driven from a thread other than the window's.
  bool handEventsToWindow = true;
  // Total receive rate of all running transfers in bytes a second; 0: no cap. Transfers held back
  // by it are neither silent nor slow: no idle or low-speed limit runs out while they wait for it.
  std::uint64_t maxBytesPerSecond = 0;
};

// The transfer engine: a session of transfers, driven by one loop (TransferLoop) over the system's
// backend: libcurl's multi handle, or on Windows WinHTTP, each transfer's calls on a worker thread
// of its own, handed to the driving thread through a small queue. The transfers of one session run
// at once and share its kept-alive connections; the connections close with the session, so no
// connection passes from one session to another (Wine's WinHTTP alone keeps one pool for the whole
// process). On Linux each call of the page fetcher and of the request object (platform/http,
// platform/request) is a session of this engine; on Windows they call WinHTTP themselves, each call
// its own WinHTTP session: in both, nothing survives a call.
//
// Threads: a session belongs to the thread that drives it (any one thread, the window's or a
// worker's). Every member must be called on that thread, except Cancel, CancelAll and Wake, which
// any thread may call at any time. A session driven off the window's thread is made with
// handEventsToWindow false. Sinks and onProgress are called on the driving thread, inside the loop.
//
// Driving: transfers move only while the session is driven, by RunUntil or WaitForAny (they block,
// handing the window its events at kEventCadence, counted across waits on the thread) or by Step
// (one bounded pass, for a caller with a loop of its own, such as a window timer). One pass reads
// for a few milliseconds at most, however many transfers run. When the program is asked to stop
// (StopRequested, platform/events), every running transfer ends at once as kCancelled.
class Session {
 public:
  // A new session; null when the system's library (libcurl, WinHTTP) gives no handles.
  static std::unique_ptr<Session> Create(SessionOptions options = {});
  // Ends every running transfer as kCancelled (their sinks told) and closes the connections.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts a transfer. A request that cannot start (bad address, a refused option) finishes at
  // once with its outcome; its result waits to be taken like any other.
  TransferId Start(TransferRequest request);
  // Ends a running transfer at once as kCancelled, its sink told, without waiting for its server;
  // nothing for an unknown or finished one. Any thread; from another thread it takes effect at
  // the next pass of the loop, which it wakes.
  void Cancel(TransferId id);
  // Cancels every running transfer. Any thread.
  void CancelAll();
  // Wakes a waiting loop early (any thread); it returns from Step, or re-checks its condition.
  void Wake();

  // Drives the session until done() holds or no transfer runs; returns done(). Checks done()
  // after every pass; never returns between passes otherwise.
  bool RunUntil(const std::function<bool()>& done);
  // Drives the session until at least one transfer finished since the last call (none running:
  // at once); returns the transfers that finished, in the order they did.
  std::vector<TransferId> WaitForAny();
  // One pass: moves every transfer as far as it can, waiting at most maxWait for the network, and
  // returns the transfers that finished in it. Hands no events to the window.
  std::vector<TransferId> Step(std::chrono::milliseconds maxWait);

  // True while the transfer runs.
  bool Running(TransferId id) const;
  // The number of running transfers.
  std::size_t RunningCount() const;
  // The transfer's progress; once its result was taken (or for an unknown id) only the phase
  // kFinished is left.
  TransferProgress Progress(TransferId id) const;
  // The head of its current response so far (complete once headComplete); empty once its result
  // was taken (the result carries it).
  const ResponseHead& Head(TransferId id) const;
  // The result of a finished transfer, handed over once; nothing while it runs, for an unknown id
  // or once taken.
  std::optional<TransferResult> Take(TransferId id);

  // Caps the total receive rate of the running transfers (bytes a second; 0: no cap).
  void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond);

  // The number of connections that the session's finished transfers opened (tests and logs). On
  // WinHTTP: those its notifications told of; one that a transfer given up was still opening may
  // go uncounted.
  std::uint64_t ConnectionsOpened() const;

 private:
  class Loop;
  explicit Session(std::unique_ptr<Loop> loop);
  std::unique_ptr<Loop> loop_;
};

// The engine's one cadence: while a transfer is awaited, the window gets its events this often.
inline constexpr std::chrono::milliseconds kEventCadence{20};

// Runs one transfer in a session of its own (nothing survives the call) and returns its result,
// handing the window its events while it waits (as RunUntil does).
TransferResult RunAlone(TransferRequest request);

}  // namespace singrove::net
