#include "platform/events/EventHook.h"

#include <atomic>
#include <utility>

namespace singrove {
namespace {

std::atomic<bool> gStopRequested{false};

std::function<void()>& InstalledHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void ProcessPendingEvents() {
  if (const auto& hook = InstalledHook()) hook();
}

void InstallEventHook(std::function<void()> hook) {
  InstalledHook() = std::move(hook);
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
