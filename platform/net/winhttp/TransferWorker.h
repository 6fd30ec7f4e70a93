#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/RateGate.h"
#include "platform/net/Transfer.h"
#include "platform/net/winhttp/WebTarget.h"
#include "platform/winhttp/WinHttpHandle.h"

namespace singrove::net::winhttp {

using Clock = std::chrono::steady_clock;

// What a session's loop and the workers of its transfers share. It lives as long as the last of
// them: a worker that the loop gave up on may still wait in a WinHTTP call after the session ended.
struct SessionShare {
  std::mutex mutex;
  std::condition_variable changed;  // the loop waits on it for news from its workers
  bool signalled = false;           // news came since the loop last looked
  RateGate gate;                    // the cap on the total receive rate, under mutex
  win32::WinHttpHandle session;     // the one WinHTTP session: its kept-alive connections

  // Wakes the loop (any thread).
  void Signal();
};

// News from a worker, in the order it happened.
struct Message {
  enum class Kind { kHead, kPiece, kEnd };
  Kind kind = Kind::kEnd;
  ResponseHead head{};                                 // kHead: the final response's head
  std::optional<std::uint64_t> announced{};            // kHead: its Content-Length
  std::uint64_t offset = 0;                            // kHead: where its body continues held bytes
  std::vector<unsigned char> piece{};                  // kPiece
  TransferOutcome outcome = TransferOutcome::kFailed;  // kEnd
  std::chrono::milliseconds limit{0};                  // kEnd, for kTimedOut: the wait that ran out
  std::string detail{};                                // kEnd: the system's error, for logs
};

// One transfer's synchronous WinHTTP calls, on a thread of its own. It hands the session its
// news through a queue that holds a few pieces of the body at most (the worker waits while it is
// full), so a body of any size streams through little memory. The loop reads the queue and the
// progress on its own thread; a worker never calls the transfer's sink or callbacks.
class TransferWorker : public std::enable_shared_from_this<TransferWorker> {
 public:
  // Starts the worker thread; the request's sink and callbacks stay with the loop.
  static std::shared_ptr<TransferWorker> Launch(std::shared_ptr<SessionShare> share,
                                                TransferRequest request, WebTarget target);
  TransferWorker(const TransferWorker&) = delete;
  TransferWorker& operator=(const TransferWorker&) = delete;
  ~TransferWorker();

  // The news so far, taken out of the queue (the loop's thread).
  std::deque<Message> TakeMessages();
  // Gives up the transfer (the loop's thread): the worker stops at its next step, and a WinHTTP
  // call it waits in is aborted where the system allows it (closing the request handle ends a
  // waiting call on Windows; Wine lets the call wait on until its server or its timeout ends it).
  void Abandon();

  // What the system's status notifications told; read by the loop at any time.
  bool Connected() const { return connected_.load(); }
  bool RequestSent() const { return requestSent_.load(); }
  Clock::time_point LastActivity() const {
    return Clock::time_point(Clock::duration(activity_.load()));
  }
  // True when the session held the worker back (a full queue, the rate cap) since the last ask.
  bool TakeHeldBack() { return heldBack_.exchange(false); }
  // Body bytes read from the network so far, for the low-speed check.
  std::uint64_t BytesRead() const { return bytesRead_.load(); }
  // The connections this transfer opened (new ones, not kept-alive ones it reused).
  std::uint64_t ConnectionsOpened() const { return connections_.load(); }

 private:
  TransferWorker(std::shared_ptr<SessionShare> share, TransferRequest request, WebTarget target);

  // The worker thread's start: takes the worker that Launch kept for it.
  static DWORD WINAPI RunOnThread(void* kept);
  void Run();
  TransferOutcome Exchange(std::chrono::milliseconds& limit);
  bool OpenRequest(bool askRange);
  bool Configure(bool askRange);
  bool AddHeaderLine(const std::string& line);
  std::optional<ResponseHead> ReadHead();
  TransferOutcome ReadBody(std::optional<std::uint64_t> announced);
  void CloseRequest();
  // Runs one WinHTTP call on the request handle; false when it failed or the transfer was given
  // up meanwhile (then GetLastError says ERROR_WINHTTP_OPERATION_CANCELLED).
  template <class CallOnHandle>
  bool Call(CallOnHandle call);
  // Queues news for the loop; false once the transfer was given up.
  bool Post(Message message);
  // Waits until the queue has room and the session's rate cap lets a piece through; false once
  // the transfer was given up.
  bool WaitToRead();
  bool Abandoned();
  void NoteActivity() { activity_.store(Clock::now().time_since_epoch().count()); }

  static void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                DWORD length);

  const std::shared_ptr<SessionShare> share_;
  const TransferRequest request_;  // without sink and callbacks
  const WebTarget target_;
  const std::size_t pieceBytes_;
  win32::WinHttpHandle connection_;  // touched only by the worker thread

  // Under share_->mutex.
  HINTERNET handle_ = nullptr;  // the current request; the worker's, or closed by Abandon
  bool inCall_ = false;         // the worker waits in a call on handle_
  bool abandoned_ = false;
  std::deque<Message> queue_;
  std::size_t queuedBytes_ = 0;
  std::condition_variable room_;  // the queue has room again, or the transfer was given up

  std::atomic<bool> connected_{false};
  std::atomic<bool> requestSent_{false};
  std::atomic<bool> heldBack_{false};
  std::atomic<Clock::rep> activity_{Clock::now().time_since_epoch().count()};
  std::atomic<std::uint64_t> bytesRead_{0};
  std::atomic<std::uint64_t> connections_{0};
};

}  // namespace singrove::net::winhttp
