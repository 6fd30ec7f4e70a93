/*
 * A hook installed with InstallEventHook runs only when its installing thread calls
 * ProcessPendingEvents, and an empty hook removes it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/events/EventHook.h"

namespace singrove {
namespace {

TEST(EventHookTest, RunsOnTheInstallingThreadOnlyAndNotOnceRemoved) {
  int calls = 0;
  InstallEventHook([&calls] { ++calls; });
  ProcessPendingEvents();
  std::thread other([] { ProcessPendingEvents(); });
  other.join();
  EXPECT_EQ(calls, 1);

  InstallEventHook({});
  ProcessPendingEvents();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace singrove
