#include "platform/events/EventHook.h"

#include <atomic>
#include <thread>
#include <utility>

namespace singrove {
namespace {

std::atomic<bool> gStopRequested{false};

// The toolkit's handler and the thread that installed it: the window's events belong to that
// thread, so a layer working on another thread (an archive run) never handles them.
struct Hook {
  std::function<void()> run;
  std::atomic<std::thread::id> owner{};
};

Hook& InstalledHook() {
  static Hook hook;
  return hook;
}

}  // namespace

void ProcessPendingEvents() {
  Hook& hook = InstalledHook();
  if (hook.owner.load(std::memory_order_acquire) != std::this_thread::get_id()) return;
  if (hook.run) hook.run();
}

void InstallEventHook(std::function<void()> hook) {
  Hook& installed = InstalledHook();
  installed.owner.store(std::thread::id(), std::memory_order_release);
  installed.run = std::move(hook);
  if (installed.run) installed.owner.store(std::this_thread::get_id(), std::memory_order_release);
}

void RequestStop() {
  gStopRequested.store(true);
}

bool StopRequested() {
  return gStopRequested.load();
}

void ClearStopRequest() {
  gStopRequested.store(false);
}

}  // namespace singrove
