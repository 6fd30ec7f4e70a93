#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/schedule/Schedule.h"

namespace singrove::schedule {

// The names of the systemd user units, in $XDG_CONFIG_HOME/systemd/user, and of the Windows task.
inline constexpr std::string_view kTimerUnitName = "singrove-sync.timer";
inline constexpr std::string_view kServiceUnitName = "singrove-sync.service";
inline constexpr std::string_view kTaskName = "Singrove sync";

// The most minutes a scheduled run waits after its time, so that many machines do not ask the
// service at the same moment.
inline constexpr int kRandomDelayMinutes = 5;

// The systemd user timer that starts the sync service on the schedule: OnCalendar, Persistent
// (a run missed while the machine was off happens at its next start), a randomised delay. Its
// text names the schedule, which ScheduleOfInstalledText reads back.
std::string TimerUnitText(const Schedule& schedule);
// The timer's OnCalendar value for the schedule.
std::string CalendarOf(const Schedule& schedule);

// The systemd user service that runs "PROGRAM sync --scheduled" once (program absolute).
std::string ServiceUnitText(const std::filesystem::path& program);

// The crontab line that does what the timer does (program absolute, "%" escaped as cron needs).
std::string CrontabLine(const Schedule& schedule, const std::filesystem::path& program);

// The Windows Task Scheduler definition (XML, to be saved as UTF-16) of the task that runs
// "PROGRAM sync --scheduled" on the schedule, from its first time after startBoundary
// ("2026-01-31T00:00:00", local): started as soon as possible after a missed time, on battery
// too, never twice at once, in the home folder. Paths are UTF-8. Its text names the schedule.
std::string TaskXml(const Schedule& schedule, const std::filesystem::path& windowProgram,
                    const std::filesystem::path& home, std::string_view startBoundary);

// The bytes of the task's file as schtasks reads it: UTF-16LE after a byte-order mark.
std::string TaskXmlFileBytes(std::string_view xml);

// The schedule that a timer's or task's text names; nothing when it names none.
std::optional<Schedule> ScheduleOfInstalledText(std::string_view text);

}  // namespace singrove::schedule
