/*
 * Picks the scheduler the follow window uses. A function-local SystemScheduler passes calls to the
 * platform's schedule functions, and a pointer set by UseFollowScheduler takes its place whenever
 * it is not null.
 */
#include "app/FollowScheduler.h"

namespace singrove {
namespace {

class SystemScheduler final : public FollowScheduler {
 public:
  schedule::InstallResult Install(const schedule::Schedule& wanted) override {
    // The installed task runs the program named by schedule::ScheduledProgram.
    return schedule::InstallSchedule(wanted, schedule::ScheduledProgram());
  }
  schedule::InstallResult Remove() override { return schedule::RemoveSchedule(); }
  std::optional<schedule::Schedule> Installed() override { return schedule::InstalledSchedule(); }
};

FollowScheduler*& Chosen() {
  static FollowScheduler* chosen = nullptr;
  return chosen;
}

}  // namespace

FollowScheduler& ActiveFollowScheduler() {
  static SystemScheduler system;
  return Chosen() != nullptr ? *Chosen() : system;
}

void UseFollowScheduler(FollowScheduler* scheduler) {
  Chosen() = scheduler;
}

}  // namespace singrove
