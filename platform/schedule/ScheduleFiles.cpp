/*
 * Turns a Schedule into the text each system scheduler installs: a systemd timer and service, an
 * equivalent crontab line, and a Windows Task Scheduler XML with the UTF-16LE bytes of its file.
 * Every form counts runs the same way: daily at a time, below 24 hours at multiples from midnight,
 * from 24 hours on at 0:00 on days 1, 1 + D, ... of each month. The timer and the task both carry
 * kScheduleMark followed by ScheduleText, which ScheduleOfInstalledText finds to read the
 * installed schedule back.
 */
#include "platform/schedule/ScheduleFiles.h"

#include "platform/files/FileNames.h"

namespace singrove::schedule {
namespace {

// The line (or XML element text) that names the schedule in what is installed.
constexpr std::string_view kScheduleMark = "singrove schedule: ";
constexpr std::string_view kDescription = "Singrove sync of the followed singers";

std::string TwoDigits(int value) {
  // Pads only values below 10: 5 gives "05", 30 gives "30".
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// A word of an ExecStart= line: quoted, with "\" and "\"" escaped, and "%" and "$" doubled so
// that systemd takes them as they are.
std::string SystemdWord(std::string_view word) {
  std::string quoted = "\"";
  for (const char c : word) {
    // Example: the path /a/50%$x becomes "/a/50%%$$x" within quotes; a backslash or a quote gets a
    // backslash before it.
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%' || c == '$') quoted += c;
    quoted += c;
  }
  return quoted + "\"";
}

// A word for the shell that cron hands a line to, single-quoted, with "%" escaped for cron
// (which turns a bare "%" into a line end).
std::string CronWord(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // A quote ends the single-quoted run, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else if (c == '%') {
      quoted += "\\%";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The date part of the start boundary with the given time of day.
std::string BoundaryAt(std::string_view startBoundary, int hour, int minute) {
  // Keeps the first ten characters, the YYYY-MM-DD date, and puts in the time: hour 8 and minute
  // 30 give YYYY-MM-DDT08:30:00.
  return std::string(startBoundary.substr(0, 10)) + "T" + TwoDigits(hour) + ":" +
         TwoDigits(minute) + ":00";
}

std::string TaskTrigger(const Schedule& schedule, std::string_view startBoundary) {
  const bool daily = schedule.kind == Schedule::Kind::kDaily;
  std::string trigger =
      "    <CalendarTrigger>\n      <StartBoundary>" +
      BoundaryAt(startBoundary, daily ? schedule.hour : 0, daily ? schedule.minute : 0) +
      "</StartBoundary>\n      <Enabled>true</Enabled>\n"
      "      <RandomDelay>PT" +
      std::to_string(kRandomDelayMinutes) + "M</RandomDelay>\n";
  // Below 24 hours the trigger starts at 0:00 each day and repeats every N hours for one day, so
  // the count restarts at midnight as the timer's does.
  if (!daily && schedule.hours < 24) {
    trigger += "      <Repetition>\n        <Interval>PT" + std::to_string(schedule.hours) +
               "H</Interval>\n        <Duration>P1D</Duration>\n"
               "        <StopAtDurationEnd>false</StopAtDurationEnd>\n      </Repetition>\n";
  }
  if (!daily && schedule.hours >= 24) {
    trigger += "      <ScheduleByMonth>\n        <DaysOfMonth>\n";
    // Lists days 1, 1 + D, ... up to 31 in every month: every 168 hours gives days 1, 8, 15, 22
    // and 29.
    for (int day = 1; day <= 31; day += schedule.hours / 24) {
      trigger += "          <Day>" + std::to_string(day) + "</Day>\n";
    }
    trigger += "        </DaysOfMonth>\n        <Months>";
    for (const char* month : {"January", "February", "March", "April", "May", "June", "July",
                              "August", "September", "October", "November", "December"}) {
      trigger += std::string("<") + month + "/>";
    }
    trigger += "</Months>\n      </ScheduleByMonth>\n";
  } else {
    // Daily schedules and intervals below 24 hours fire every day.
    trigger +=
        "      <ScheduleByDay>\n        <DaysInterval>1</DaysInterval>\n"
        "      </ScheduleByDay>\n";
  }
  return trigger + "    </CalendarTrigger>\n";
}

}  // namespace

std::string CalendarOf(const Schedule& schedule) {
  if (schedule.kind == Schedule::Kind::kDaily) {
    return "*-*-* " + TwoDigits(schedule.hour) + ":" + TwoDigits(schedule.minute) + ":00";
  }
  // Examples: daily 8:30 gives "*-*-* 08:30:00", every 48 gives "*-*-01/2 00:00:00", every 6 gives
  // "*-*-* 00/6:00:00".
  if (schedule.hours >= 24) return "*-*-01/" + std::to_string(schedule.hours / 24) + " 00:00:00";
  return "*-*-* 00/" + std::to_string(schedule.hours) + ":00:00";
}

std::string TimerUnitText(const Schedule& schedule) {
  // The second comment line holds the mark and the schedule's words, ended by the line end where
  // ScheduleOfInstalledText stops reading.
  return "# Made by \"singrove schedule\"; \"singrove schedule off\" removes it.\n"
         "# " +
         std::string(kScheduleMark) + ScheduleText(schedule) +
         "\n[Unit]\n"
         "Description=" +
         std::string(kDescription) +
         "\n\n[Timer]\n"
         "OnCalendar=" +
         CalendarOf(schedule) +
         "\nPersistent=true\n"
         "RandomizedDelaySec=" +
         std::to_string(kRandomDelayMinutes) +
         "min\n\n[Install]\n"
         "WantedBy=timers.target\n";
}

std::string ServiceUnitText(const std::filesystem::path& program) {
  return "# Made by \"singrove schedule\"; \"singrove schedule off\" removes it.\n"
         "[Unit]\n"
         "Description=" +
         std::string(kDescription) +
         "\n\n[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" +
         SystemdWord(Utf8OfPath(program)) + " sync --scheduled\n";
}

std::string CrontabLine(const Schedule& schedule, const std::filesystem::path& program) {
  std::string when;
  if (schedule.kind == Schedule::Kind::kDaily) {
    when = std::to_string(schedule.minute) + " " + std::to_string(schedule.hour) + " * * *";
  } else if (schedule.hours >= 24) {
    when = "0 0 */" + std::to_string(schedule.hours / 24) + " * *";
  } else {
    when = "0 */" + std::to_string(schedule.hours) + " * * *";
  }
  return when + " " + CronWord(Utf8OfPath(program)) + " sync --scheduled";
}

std::string TaskXml(const Schedule& schedule, const std::filesystem::path& windowProgram,
                    const std::filesystem::path& home, std::string_view startBoundary) {
  // The description ends with the mark and the schedule's words just before "</Description>",
  // where ScheduleOfInstalledText stops at '<'; the UTF-16 declaration matches what
  // TaskXmlFileBytes writes.
  return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         "<Task version=\"1.2\" "
         "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
         "  <RegistrationInfo>\n    <Description>" +
         std::string(kDescription) + ". " + std::string(kScheduleMark) + ScheduleText(schedule) +
         "</Description>\n  </RegistrationInfo>\n  <Triggers>\n" +
         TaskTrigger(schedule, startBoundary) +
         "  </Triggers>\n"
         "  <Principals>\n    <Principal id=\"Author\">\n"
         "      <LogonType>InteractiveToken</LogonType>\n"
         "      <RunLevel>LeastPrivilege</RunLevel>\n    </Principal>\n  </Principals>\n"
         "  <Settings>\n"
         "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
         "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
         "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
         "    <StartWhenAvailable>true</StartWhenAvailable>\n"
         "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
         "    <Enabled>true</Enabled>\n"
         "  </Settings>\n"
         "  <Actions Context=\"Author\">\n    <Exec>\n"
         "      <Command>" +
         XmlEscaped(Utf8OfPath(windowProgram)) +
         "</Command>\n"
         "      <Arguments>sync --scheduled</Arguments>\n"
         "      <WorkingDirectory>" +
         XmlEscaped(Utf8OfPath(home)) +
         "</WorkingDirectory>\n"
         "    </Exec>\n  </Actions>\n"
         "</Task>\n";
}

std::string TaskXmlFileBytes(std::string_view xml) {
  // FF FE is the little-endian byte-order mark; each UTF-16 unit then follows low byte first, so
  // "A" becomes 41 00.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : PathOfUtf8(xml).u16string()) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::optional<Schedule> ScheduleOfInstalledText(std::string_view text) {
  const std::size_t mark = text.find(kScheduleMark);
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(mark + kScheduleMark.size());
  // Ends the words at the first CR, LF or '<', that is at a unit file's line end or at the XML
  // element's closing tag; any other text left after them makes ScheduleOfText give nothing.
  rest = rest.substr(0, rest.find_first_of("\r\n<"));
  return ScheduleOfText(rest);
}

}  // namespace singrove::schedule
