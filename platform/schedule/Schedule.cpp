/*
 * Reads and writes schedules as command words, and finds the next local time a schedule runs,
 * counting runs the way the system timers do. NextRun walks forward day by day and asks RunMinutes
 * for the run minutes of each day, so the two must agree with the rule stated on Schedule. The
 * time helpers turn the POSIX clock or a UTC text from the run log into LocalTime through the C
 * library's local-time conversion.
 */
#include "platform/schedule/Schedule.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace singrove::schedule {
namespace {

// The number the whole text spells in decimal digits; nothing for anything else.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  // At most three characters, so from_chars cannot overflow an int; leading zeros pass, as in
  // "08".
  if (text.empty() || text.size() > 3) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// The minutes of a day, in order, at which the schedule runs on a day of the month.
std::vector<int> RunMinutes(const Schedule& schedule, int dayOfMonth) {
  // Ordered minutes matter: NextRun takes the first one later than now.
  if (schedule.kind == Schedule::Kind::kDaily) return {schedule.hour * 60 + schedule.minute};
  if (schedule.hours >= 24) {
    const int days = schedule.hours / 24;
    // From 24 hours on, D = hours / 24 and runs fall at 0:00 on days 1, 1 + D, ...: every 48 runs
    // on days 1, 3, 5, ..., so a 31-day month runs on day 31 and again on the next day 1.
    return (dayOfMonth - 1) % days == 0 ? std::vector<int>{0} : std::vector<int>{};
  }
  std::vector<int> minutes;
  // Below 24 the runs fall at multiples of the interval from midnight: every 5 gives 0:00, 5:00,
  // 10:00, 15:00 and 20:00.
  for (int hour = 0; hour < 24; hour += schedule.hours) minutes.push_back(hour * 60);
  return minutes;
}

}  // namespace

std::optional<Schedule> ParseSchedule(std::string_view kind, std::string_view value) {
  Schedule schedule;
  if (kind == "daily") {
    const std::size_t colon = value.find(':');
    // Exactly two characters must follow the colon: "8:05" passes (size 4, colon 1, 4 - 1 = 3),
    // "08:5" does not.
    if (colon == std::string_view::npos || value.size() - colon != 3) return std::nullopt;
    const std::optional<int> hour = Number(value.substr(0, colon));
    const std::optional<int> minute = Number(value.substr(colon + 1));
    // A colon past position 2 rejects a three-digit hour such as "008:30".
    if (colon == 0 || colon > 2 || !hour || !minute || *hour > 23 || *minute > 59) {
      return std::nullopt;
    }
    schedule.hour = *hour;
    schedule.minute = *minute;
    return schedule;
  }
  if (kind == "every") {
    const std::optional<int> hours = Number(value);
    if (!hours || *hours < 1 || *hours > kMostHours) return std::nullopt;
    schedule.kind = Schedule::Kind::kEvery;
    schedule.hours = *hours;
    return schedule;
  }
  return std::nullopt;
}

std::string ScheduleText(const Schedule& schedule) {
  if (schedule.kind == Schedule::Kind::kEvery) return "every " + std::to_string(schedule.hours);
  return "daily " + TwoDigits(schedule.hour) + ":" + TwoDigits(schedule.minute);
}

std::optional<Schedule> ScheduleOfText(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // Splits at the first space, so "daily 08:30" gives "daily" and "08:30"; this reads back what
  // ScheduleText writes.
  return ParseSchedule(text.substr(0, space), text.substr(space + 1));
}

LocalTime NextRun(const Schedule& schedule, const LocalTime& now) {
  using namespace std::chrono;
  const sys_days today = year_month_day(year(now.year), month(static_cast<unsigned>(now.month)),
                                        day(static_cast<unsigned>(now.day)));
  // Every schedule runs at least once in any 31 days in a row.
  for (int offset = 0; offset <= 32; ++offset) {
    const year_month_day date(today + days(offset));
    const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
    for (const int minutes : RunMinutes(schedule, dayOfMonth)) {
      const LocalTime candidate{static_cast<int>(date.year()),
                                static_cast<int>(static_cast<unsigned>(date.month())), dayOfMonth,
                                minutes / 60, minutes % 60};
      if (candidate > now) return candidate;
    }
  }
  return now;
}

namespace {

LocalTime LocalTimeAt(std::time_t at) {
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &at);
#else
  localtime_r(&at, &parts);
#endif
  // tm counts years from 1900 and months from 0.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
}

}  // namespace

LocalTime LocalNow() {
  return LocalTimeAt(std::time(nullptr));
}

std::optional<LocalTime> LocalTimeOfUtc(std::string_view utc) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const std::string text(utc);
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &year, &month, &day, &hour, &minute,
                  &second) != 6) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // ok() rejects days the month lacks, such as February 30.
  if (!date.ok()) return std::nullopt;
  // sys_days counts from the UTC epoch, so this sum is the POSIX time that LocalTimeAt then puts
  // on the local clock.
  const sys_seconds at = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
  return LocalTimeAt(static_cast<std::time_t>(at.time_since_epoch().count()));
}

std::string LocalTimeText(const LocalTime& time) {
  // The year is not padded; the other fields always get two digits.
  return std::to_string(time.year) + "-" + TwoDigits(time.month) + "-" + TwoDigits(time.day) + " " +
         TwoDigits(time.hour) + ":" + TwoDigits(time.minute);
}

}  // namespace singrove::schedule
