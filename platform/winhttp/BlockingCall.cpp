#include "platform/winhttp/BlockingCall.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/events/EventHook.h"

namespace singrove::win32 {
namespace {

constexpr std::chrono::milliseconds kEventCadence{10};

// One call handed to a worker, shared by the worker and the thread that waits for it, so that
// either may be the last to let go. Its state is guarded by its worker's lock: the worker's lock
// and signal outlive every call (creating them for each call costs the system a round trip each).
struct PendingCall {
  explicit PendingCall(std::function<bool()> given) : call(std::move(given)) {}
  std::function<bool()> call;
  bool started = false;    // the worker is about to make the call, or made it
  bool cancelled = false;  // the caller left before the call began: it is not made
  bool done = false;
  bool result = false;
  DWORD error = ERROR_SUCCESS;
};

// A thread that runs one call at a time; it goes back to the pool once its call returned, whether
// or not its caller still waits.
class Worker {
 public:
  Worker() : thread_([this] { Serve(); }) { thread_.detach(); }

  void Start(std::shared_ptr<PendingCall> call) {
    const std::lock_guard lock(mutex_);
    call_ = std::move(call);
    wake_.notify_one();
  }

  // Waits at most wait for call to end; true once it has.
  bool WaitDone(const PendingCall& call, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, wait, [&call] { return call.done; });
  }

  // The caller leaves call: true when the call began (it runs on to its end), false when it is
  // never made.
  bool Leave(PendingCall& call) {
    const std::lock_guard lock(mutex_);
    call.cancelled = true;
    return call.started;
  }

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::shared_ptr<PendingCall> call_;
  std::thread thread_;
};

// Idle workers, kept for the next call. Workers live as long as the process: the system ends
// their threads with it.
class WorkerPool {
 public:
  Worker* Take() {
    const std::lock_guard lock(mutex_);
    if (idle_.empty()) return new Worker;
    Worker* worker = idle_.back();
    idle_.pop_back();
    return worker;
  }
  void Give(Worker* worker) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(worker);
  }

 private:
  std::mutex mutex_;
  std::vector<Worker*> idle_;
};

WorkerPool& Pool() {
  static auto* pool = new WorkerPool;
  return *pool;
}

void Worker::Serve() {
  for (;;) {
    std::shared_ptr<PendingCall> pending;
    bool run = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return call_ != nullptr; });
      pending = std::move(call_);
      run = !pending->cancelled;
      pending->started = run;
    }
    bool result = false;
    DWORD error = ERROR_WINHTTP_OPERATION_CANCELLED;
    if (run) {
      result = pending->call();
      error = GetLastError();
    }
    {
      const std::lock_guard lock(mutex_);
      pending->done = true;
      pending->result = result;
      pending->error = error;
    }
    done_.notify_all();
    pending.reset();
    Pool().Give(this);
  }
}

// Calls that each return at once still add up (a fast download is thousands of reads): the window
// gets its turn after each, and the toolkit takes it only every few milliseconds.
void HandOverAfterCall() { ProcessPendingEvents(); }

}  // namespace

bool CallUnlessStopped(std::function<bool()> call, const std::function<void()>& abort) {
  if (StopRequested()) {
    SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
    return false;
  }
  auto pending = std::make_shared<PendingCall>(std::move(call));
  Worker* worker = Pool().Take();
  worker->Start(pending);
  while (!worker->WaitDone(*pending, kEventCadence)) {
    if (StopRequested()) {
      // The handle may be closed only under a call that began: one that has not finds its
      // caller gone and is never made.
      if (worker->Leave(*pending) && abort) abort();
      SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
      return false;
    }
    ProcessPendingEvents();
  }
  HandOverAfterCall();
  // Written before done under the worker's lock, which the wait took after it.
  SetLastError(pending->error);
  return pending->result;
}

void CallWhileHandlingEvents(const std::function<void()>& call) {
  // Waited for to the end, stop or not: the call may use the caller's storage.
  auto pending = std::make_shared<PendingCall>([&call] {
    call();
    return true;
  });
  Worker* worker = Pool().Take();
  worker->Start(pending);
  while (!worker->WaitDone(*pending, kEventCadence)) ProcessPendingEvents();
  HandOverAfterCall();
}

}  // namespace singrove::win32
