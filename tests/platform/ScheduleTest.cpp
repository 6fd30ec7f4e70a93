// The schedule of syncs: its command-line words, the next run, and the systemd units, crontab
// line and Windows task made for it, read back by the tools that read them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/FileNames.h"
#include "platform/schedule/Schedule.h"
#include "platform/schedule/ScheduleFiles.h"
#include "tests/cli/CliRun.h"

namespace singrove::schedule {
namespace {

namespace fs = std::filesystem;

// Aggregate order is kind, hour, minute, hours: Daily leaves the hour count 0 and Every leaves the
// time 00:00.
Schedule Daily(int hour, int minute) {
  return {Schedule::Kind::kDaily, hour, minute, 0};
}
Schedule Every(int hours) {
  return {Schedule::Kind::kEvery, 0, 0, hours};
}

// Accepted forms are daily with an hour 0 to 23, a colon and exactly two minute digits, and every
// with plain digits 1 to 168; "8:05" is written back as "daily 08:05". A leading sign, a unit
// suffix or any other kind is refused.
TEST(Schedule, ReadsDailyTimesAndEveryNHoursAndNothingElse) {
  struct Row {
    std::string kind, value;
    std::string text;  // "" when refused
  };
  const Row rows[] = {
      {"daily", "08:30", "daily 08:30"},
      {"daily", "8:05", "daily 08:05"},
      {"daily", "00:00", "daily 00:00"},
      {"daily", "23:59", "daily 23:59"},
      {"daily", "24:00", ""},
      {"daily", "12:60", ""},
      {"daily", "12:5", ""},
      {"daily", "123:05", ""},
      {"daily", ":30", ""},
      {"daily", "12-30", ""},
      {"daily", "+1:30", ""},
      {"daily", "", ""},
      {"every", "1", "every 1"},
      {"every", "168", "every 168"},
      {"every", "0", ""},
      {"every", "169", ""},
      {"every", "-1", ""},
      {"every", "6h", ""},
      {"every", "", ""},
      {"weekly", "1", ""},
  };
  for (const Row& row : rows) {
    const std::optional<Schedule> schedule = ParseSchedule(row.kind, row.value);
    EXPECT_EQ(schedule ? ScheduleText(*schedule) : "", row.text) << row.kind << " " << row.value;
    if (schedule) {
      // The normalized text parses back to the same schedule.
      EXPECT_EQ(ScheduleText(*ScheduleOfText(row.text)), row.text);
    }
  }
  // A kind without a value is refused.
  EXPECT_FALSE(ScheduleOfText("daily"));
}

// A run exactly at now is past, so the next day's time is chosen. Every N under 24 hours runs at
// multiples of N from midnight and restarts at midnight: with 5, from 20:01 the next is 0:00, not
// 1:00. From 24 hours up it counts N / 24 days from day 1 of each month, so after the last step of
// a month comes day 1 of the next.
TEST(Schedule, NextRunIsTheFirstScheduledTimeAfterNow) {
  struct Row {
    Schedule schedule;
    LocalTime now, next;
  };
  const Row rows[] = {
      {Daily(8, 30), {2026, 1, 31, 8, 0}, {2026, 1, 31, 8, 30}},
      {Daily(8, 30), {2026, 1, 31, 8, 30}, {2026, 2, 1, 8, 30}},  // now is past
      {Daily(8, 30), {2026, 12, 31, 23, 59}, {2027, 1, 1, 8, 30}},
      {Daily(0, 0), {2028, 2, 28, 12, 0}, {2028, 2, 29, 0, 0}},  // a leap day
      {Every(1), {2026, 3, 4, 10, 0}, {2026, 3, 4, 11, 0}},
      {Every(1), {2026, 3, 4, 23, 59}, {2026, 3, 5, 0, 0}},
      {Every(6), {2026, 3, 4, 5, 59}, {2026, 3, 4, 6, 0}},
      {Every(6), {2026, 3, 4, 18, 0}, {2026, 3, 5, 0, 0}},
      {Every(5), {2026, 3, 4, 20, 1}, {2026, 3, 5, 0, 0}},  // 0, 5, 10, 15, 20, then 0
      {Every(23), {2026, 3, 4, 0, 0}, {2026, 3, 4, 23, 0}},
      {Every(24), {2026, 3, 4, 0, 0}, {2026, 3, 5, 0, 0}},
      {Every(48), {2026, 3, 1, 0, 0}, {2026, 3, 3, 0, 0}},
      {Every(48), {2026, 1, 31, 0, 0}, {2026, 2, 1, 0, 0}},  // a new month starts at day 1
      {Every(168), {2026, 3, 1, 12, 0}, {2026, 3, 8, 0, 0}},
      {Every(168), {2026, 3, 29, 0, 0}, {2026, 4, 1, 0, 0}},
      {Every(72), {2026, 2, 28, 1, 0}, {2026, 3, 1, 0, 0}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LocalTimeText(NextRun(row.schedule, row.now)), LocalTimeText(row.next))
        << ScheduleText(row.schedule) << " at " << LocalTimeText(row.now);
  }
}

// Persistent=true runs a time that was missed while the machine was off, and
// ScheduleOfInstalledText reads the schedule back from the unit text.
TEST(ScheduleFiles, TheTimerRunsTheServiceOnTheCalendarAndCatchesUpAMissedRun) {
  const std::string timer = TimerUnitText(Daily(8, 30));
  EXPECT_NE(timer.find("\n[Timer]\nOnCalendar=*-*-* 08:30:00\nPersistent=true\n"
                       "RandomizedDelaySec=5min\n"),
            std::string::npos)
      << timer;
  EXPECT_NE(timer.find("\n[Install]\nWantedBy=timers.target\n"), std::string::npos);
  EXPECT_EQ(ScheduleText(*ScheduleOfInstalledText(timer)), "daily 08:30");

  // Under 24 hours the calendar steps hours from 00; from 24 up it steps days from 01 by N / 24,
  // so 50 hours becomes 01/2.
  const std::pair<Schedule, std::string> calendars[] = {
      {Daily(0, 5), "*-*-* 00:05:00"},  {Every(1), "*-*-* 00/1:00:00"},
      {Every(6), "*-*-* 00/6:00:00"},   {Every(24), "*-*-01/1 00:00:00"},
      {Every(50), "*-*-01/2 00:00:00"}, {Every(168), "*-*-01/7 00:00:00"},
  };
  for (const auto& [schedule, calendar] : calendars) {
    EXPECT_EQ(CalendarOf(schedule), calendar);
    EXPECT_EQ(ScheduleText(*ScheduleOfInstalledText(TimerUnitText(schedule))),
              ScheduleText(schedule));
  }
  // The calendar shorthand "daily" is not read back as a schedule.
  EXPECT_FALSE(ScheduleOfInstalledText("[Timer]\nOnCalendar=daily\n"));
}

// The path is double-quoted, with '%' doubled and '$' doubled so systemd expands neither, and '"'
// and '\' escaped with a backslash.
TEST(ScheduleFiles, TheServiceRunsTheProgramByItsAbsolutePathOnce) {
  EXPECT_NE(ServiceUnitText("/usr/bin/singrove")
                .find("\n[Service]\nType=oneshot\nExecStart=\"/usr/bin/singrove\" sync "
                      "--scheduled\n"),
            std::string::npos);
  EXPECT_NE(ServiceUnitText(PathOfUtf8("/home/a b/100%/$x\"\\/晚风"))
                .find("ExecStart=\"/home/a b/100%%/$$x\\\"\\\\/晚风\" sync --scheduled\n"),
            std::string::npos)
      << ServiceUnitText(PathOfUtf8("/home/a b/100%/$x\"\\/晚风"));
}

TEST(ScheduleFiles, TheCrontabLineDoesWhatTheTimerDoes) {
  const std::pair<Schedule, std::string> rows[] = {
      {Daily(8, 30), "30 8 * * * '/usr/bin/singrove' sync --scheduled"},
      {Every(1), "0 */1 * * * '/usr/bin/singrove' sync --scheduled"},
      {Every(6), "0 */6 * * * '/usr/bin/singrove' sync --scheduled"},
      {Every(48), "0 0 */2 * * '/usr/bin/singrove' sync --scheduled"},
  };
  for (const auto& [schedule, line] : rows) {
    EXPECT_EQ(CrontabLine(schedule, "/usr/bin/singrove"), line);
  }
  // The path is single-quoted, with ' written as '\'' for the shell and '%' as \% because cron
  // turns a bare % into a newline.
  EXPECT_EQ(CrontabLine(Daily(0, 0), "/home/it's/100%/singrove"),
            "0 0 * * * '/home/it'\\''s/100\\%/singrove' sync --scheduled");
}

// The arguments are the schedule, program, working folder and the current local time; the start
// boundary keeps that day and puts in the scheduled time, midnight for every-N hours, which
// repeats PT6H for one day each day. The program's '&' is escaped as &amp;.
TEST(ScheduleFiles, TheTaskStartsLateAfterAMissedTimeOnBatteryNeverTwiceInTheHomeFolder) {
  const std::string xml = TaskXml(Every(6), PathOfUtf8("C:\\Program Files\\S&G\\singrove-tool.exe"),
                                  "C:\\users\\a", "2026-01-31T10:11:12");
  for (const std::string part :
       {"<StartBoundary>2026-01-31T00:00:00</StartBoundary>", "<Interval>PT6H</Interval>",
        "<Duration>P1D</Duration>", "<DaysInterval>1</DaysInterval>",
        "<StartWhenAvailable>true</StartWhenAvailable>",
        "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>",
        "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>",
        "<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>",
        "<Command>C:\\Program Files\\S&amp;G\\singrove-tool.exe</Command>",
        "<Arguments>sync --scheduled</Arguments>",
        "<WorkingDirectory>C:\\users\\a</WorkingDirectory>"}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(ScheduleText(*ScheduleOfInstalledText(xml)), "every 6");
  const std::string daily = TaskXml(Daily(8, 5), "C:\\s.exe", "C:\\", "2026-01-31T10:11:12");
  EXPECT_NE(daily.find("<StartBoundary>2026-01-31T08:05:00</StartBoundary>"), std::string::npos);
  // A daily task has no repetition block.
  EXPECT_EQ(daily.find("<Repetition>"), std::string::npos);
  EXPECT_EQ(ScheduleText(*ScheduleOfInstalledText(daily)), "daily 08:05");
  const std::string weekly = TaskXml(Every(168), "C:\\s.exe", "C:\\", "2026-01-31T10:11:12");
  // 168 hours is written as the days of the month 1, 8, 15, 22 and 29.
  EXPECT_NE(weekly.find("<Day>1</Day>\n          <Day>8</Day>\n          <Day>15</Day>\n"
                        "          <Day>22</Day>\n          <Day>29</Day>\n        </DaysOfMonth>"),
            std::string::npos)
      << weekly;
  const std::string bytes = TaskXmlFileBytes("<T>é</T>");
  // The file is UTF-16LE behind the FF FE byte order mark: eight characters of two bytes each plus
  // the mark make 18 bytes, é being E9 00.
  EXPECT_EQ(bytes, std::string("\xFF\xFE<\0T\0>\0\xE9\0<\0/\0T\0>\0", 18));
}

#ifndef _WIN32
// Runs a command line through the shell; its exit status.
int ShellRun(const std::string& command) {
  // std::system returns a wait status; a command ended by a signal gives -1.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& path) {
  // Single quotes keep spaces, '%' and non-ASCII characters in one shell word.
  return "'" + path.string() + "'";
}

// Skipped without systemd-analyze. The user config and runtime folders point into the temporary
// folder, and the program exists and is executable in a folder with a space, '%' and non-ASCII, so
// systemd itself checks the quoting.
TEST(ScheduleFiles, SystemdAcceptsTheUnitsAsWritten) {
  if (ShellRun("command -v systemd-analyze >/dev/null") != 0) GTEST_SKIP() << "no systemd-analyze";
  test::TemporaryFolder folder;
  const fs::path units = folder.Path() / "config" / "systemd" / "user";
  const fs::path runtime = folder.Path() / "runtime";
  fs::create_directories(units);
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const fs::path program = folder.Path() / PathOfUtf8("the 100% 晚风") / "singrove";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  for (const Schedule& schedule : {Daily(8, 30), Every(6), Every(168)}) {
    std::ofstream(units / kTimerUnitName) << TimerUnitText(schedule);
    std::ofstream(units / kServiceUnitName) << ServiceUnitText(program);
    EXPECT_EQ(ShellRun("XDG_RUNTIME_DIR=" + Quoted(runtime) + " XDG_CONFIG_HOME=" +
                       Quoted(folder.Path() / "config") + " systemd-analyze --user verify " +
                       Quoted(units / kTimerUnitName) + " " + Quoted(units / kServiceUnitName) +
                       " 2>" + Quoted(folder.Path() / "verify.txt")),
              0)
        << ScheduleText(schedule) << ": " << test::ReadFile(folder.Path() / "verify.txt");
    // It exits 0 after a line it could not parse too, and says so.
    EXPECT_EQ(test::ReadFile(folder.Path() / "verify.txt"), "") << ScheduleText(schedule);
    // The calendar expression is checked on its own as well.
    EXPECT_EQ(ShellRun("systemd-analyze calendar '" + CalendarOf(schedule) + "' >/dev/null"), 0);
  }
}

TEST(ScheduleFiles, TheTaskFileIsWellFormedXml) {
  // Skipped without xmllint; the file is written as the UTF-16 bytes that are installed.
  if (ShellRun("command -v xmllint >/dev/null") != 0) GTEST_SKIP() << "no xmllint";
  test::TemporaryFolder folder;
  for (const Schedule& schedule : {Daily(8, 30), Every(6), Every(72)}) {
    const fs::path file = folder.Path() / "task.xml";
    std::ofstream(file, std::ios::binary)
        << TaskXmlFileBytes(TaskXml(schedule, PathOfUtf8("C:\\a&b\\晚风\\singrove-tool.exe"),
                                    "C:\\users\\a", "2026-01-31T10:11:12"));
    EXPECT_EQ(ShellRun("xmllint --noout " + Quoted(file)), 0) << ScheduleText(schedule);
  }
}
#endif

}  // namespace
}  // namespace singrove::schedule
