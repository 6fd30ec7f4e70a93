#include "platform/winhttp/BlockingCall.h"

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

// A thread that runs one call at a time for the thread that hands it over.
class Worker {
 public:
  Worker() : thread_([this] { Serve(); }) { thread_.detach(); }

  void Start(const std::function<void()>* call) {
    const std::lock_guard lock(mutex_);
    call_ = call;
    done_ = false;
    wake_.notify_one();
  }

  // True once the call has returned; waits at most most.
  bool WaitDone(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    return done_changed_.wait_for(lock, most, [this] { return done_; });
  }

 private:
  void Serve() {
    for (;;) {
      const std::function<void()>* call = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return call_ != nullptr; });
        call = call_;
      }
      (*call)();
      const std::lock_guard lock(mutex_);
      call_ = nullptr;
      done_ = true;
      done_changed_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_changed_;
  const std::function<void()>* call_ = nullptr;
  bool done_ = true;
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

}  // namespace

void CallWhileHandlingEvents(const std::function<void()>& call) {
  Worker* worker = Pool().Take();
  worker->Start(&call);
  while (!worker->WaitDone(kEventCadence)) ProcessPendingEvents();
  Pool().Give(worker);
  // Calls that each return at once still add up (a fast download is thousands of reads): the
  // window gets its turn after each, and the toolkit takes it only every few milliseconds.
  ProcessPendingEvents();
}

}  // namespace singrove::win32
