#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace singrove::schedule {

// When scheduled syncs run: every day at a time, or every N hours. Every N hours is counted as the
// system timers count it: below 24, at the hours of each day that are multiples of N (0:00, N:00,
// ...; for an N that does not divide 24 the last gap of a day is shorter); from 24 on, at 0:00 on
// the days of each month 1, 1 + D, 1 + 2D, ... where D is N / 24 rounded down.
struct Schedule {
  enum class Kind { kDaily, kEvery };
  Kind kind = Kind::kDaily;
  int hour = 0;    // kDaily: 0 to 23
  int minute = 0;  // kDaily: 0 to 59
  int hours = 0;   // kEvery: 1 to kMostHours
};

inline constexpr int kMostHours = 168;

// The schedule of a command line's words: "daily" "HH:MM" or "every" "N"; nothing when they are
// no schedule.
std::optional<Schedule> ParseSchedule(std::string_view kind, std::string_view value);
// The schedule as those words, "daily 08:30" or "every 6"; and back (nothing for other text).
std::string ScheduleText(const Schedule& schedule);
std::optional<Schedule> ScheduleOfText(std::string_view text);

// A time on the local clock, to the minute.
struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month and day from 1
  int hour = 0, minute = 0;
  auto operator<=>(const LocalTime&) const = default;
};

// The first time after now at which the schedule runs (the randomised delay aside).
LocalTime NextRun(const Schedule& schedule, const LocalTime& now);

// The time now on the local clock.
LocalTime LocalNow();

// The local time of a UTC time as the run log writes it ("2026-01-31T08:00:00Z"); nothing for other
// text.
std::optional<LocalTime> LocalTimeOfUtc(std::string_view utc);

// "2026-01-31 08:00".
std::string LocalTimeText(const LocalTime& time);

}  // namespace singrove::schedule
