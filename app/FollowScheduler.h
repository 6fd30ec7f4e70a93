#pragma once

#include <optional>

#include "platform/schedule/Installer.h"
#include "platform/schedule/Schedule.h"

namespace singrove {

// The system's scheduler as the follow window uses it: the same schedule as "singrove schedule"
// installs, removes and shows.
class FollowScheduler {
 public:
  virtual ~FollowScheduler() = default;
  virtual schedule::InstallResult Install(const schedule::Schedule& wanted) = 0;
  virtual schedule::InstallResult Remove() = 0;
  virtual std::optional<schedule::Schedule> Installed() = 0;
};

// The scheduler the follow window uses: the system's (platform/schedule), unless
// UseFollowScheduler named another.
FollowScheduler& ActiveFollowScheduler();
// Makes scheduler the one in use; null goes back to the system's. It must outlive its use.
void UseFollowScheduler(FollowScheduler* scheduler);

}  // namespace singrove
