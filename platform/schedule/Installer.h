#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/schedule/Schedule.h"

namespace singrove::schedule {

// What installing or removing the schedule did.
struct InstallResult {
  enum class Status {
    kDone,
    kNoScheduler,  // no scheduler answers (no systemd user manager, as in a container)
    kFailed,       // the files could not be written or the scheduler refused them
  };
  Status status = Status::kFailed;
  std::string detail;  // when not kDone: why, in English, with what the system answered
  // With kNoScheduler, where the system has one: a line for another scheduler that does the same
  // (Linux: the crontab line).
  std::string fallback;
};

// The program that scheduled runs start, absolute: this program on Linux; on Windows the window
// program beside it (singrove-tool.exe), which runs a sync without a console window.
std::filesystem::path ScheduledProgram();

// Makes the system run "PROGRAM sync --scheduled" on the schedule, in place of what it ran before.
// Linux: the systemd user timer and service in $XDG_CONFIG_HOME/systemd/user, reloaded and
// enabled through systemctl --user (nothing is written when no user manager answers). Windows: the
// task "Singrove sync", registered from its XML definition with schtasks, a copy of which stays in
// the configuration folder. program is absolute (Windows: the window program).
InstallResult InstallSchedule(const Schedule& schedule, const std::filesystem::path& program);

// Removes what InstallSchedule made, and nothing else; kDone also when nothing was installed.
InstallResult RemoveSchedule();

// The schedule that InstallSchedule installed, read from what it wrote; nothing when none is.
std::optional<Schedule> InstalledSchedule();

// Whether the system runs the user's scheduled jobs while the user is not logged in (Linux:
// lingering, as loginctl answers); nothing when it cannot tell (Windows: the task runs while the
// user is logged on).
std::optional<bool> RunsWhileLoggedOut();

}  // namespace singrove::schedule
