/*
 * Runs the schedule command: a help flag anywhere prints the help; no arguments shows the
 * installed schedule, its next run and how the last scheduled sync ended; "off" alone removes the
 * schedule; two words are parsed by ParseSchedule and installed. Install keeps apart a system with
 * no answering scheduler, where the detail goes to err and any crontab fallback line goes to out,
 * from any other refusal. Every failure of the system gives exit code 1, and every wrong command
 * line gives 2.
 */
#include "cli/ScheduleCommand.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "cli/TerminalText.h"
#include "follow/RunLog.h"
#include "platform/files/AppFolders.h"
#include "platform/schedule/Installer.h"
#include "platform/schedule/Schedule.h"
#include "platform/schedule/ScheduleFiles.h"

namespace singrove {
namespace {

using schedule::InstallResult;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kScheduleHelp = R"(Usage: singrove schedule daily HH:MM | every N | off
       singrove schedule

Makes the system run "singrove sync --scheduled" (all followed users) every day at HH:MM, or
every N hours (1 to 168): below 24 at the hours of each day that are multiples of N, from 24 on
at midnight on the days 1, 1 + D, 1 + 2D, ... of each month (D = N / 24). A run missed while the
machine was off happens at its next start; each run starts up to 5 minutes late at random.
On Linux a systemd user timer and service do it; where no user manager answers, the command says
so, prints the crontab line that does the same and exits with 1. On Windows the task
"Singrove sync" does it.

Without arguments it shows what is installed, when it runs next and how the last scheduled run
ended. "off" removes what it installed.

Exit status: 0 done, 1 no scheduler answers or the system refused, 2 a wrong command line.
)";

// Prints the error with a pointer to the schedule help and gives exit code 2.
int Usage(std::ostream& err, const std::string& error) {
  err << "singrove: " << ValidUtf8(error) << "\nTry 'singrove schedule --help'.\n";
  return kExitUsage;
}

// How the last scheduled sync in the run log ended; "" when there was none.
std::string LastScheduledRun() {
  const std::filesystem::path state = StateFolder();
  if (state.empty()) return {};
  const std::vector<nlohmann::json> records = follow::ReadRunRecords(state);
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    // value() with a null default keeps a record that lacks the key from throwing; records started
    // by hand are skipped.
    const nlohmann::json by = record->value("by", nlohmann::json());
    if (!by.is_string() || by.get<std::string>() != "schedule") continue;
    const nlohmann::json end = record->value("end", nlohmann::json());
    const nlohmann::json exit = record->value("exit", nlohmann::json());
    return "ended " + (end.is_string() ? end.get<std::string>() : std::string("?")) +
           " with exit status " + (exit.is_number_integer() ? exit.dump() : std::string("?"));
  }
  return {};
}

// Nothing installed is still exit code 0, as the header states.
int Show(std::ostream& out) {
  const std::optional<schedule::Schedule> installed = schedule::InstalledSchedule();
  if (!installed) {
    out << "not scheduled\n";
    return kExitDone;
  }
  out << ScheduleText(*installed) << "; next run "
      << LocalTimeText(NextRun(*installed, schedule::LocalNow())) << '\n';
  const std::string last = LastScheduledRun();
  out << "last scheduled run: " << (last.empty() ? "none yet" : ValidUtf8(last)) << '\n';
  return kExitDone;
}

int Install(const schedule::Schedule& wanted, std::ostream& out, std::ostream& err) {
  const InstallResult result = InstallSchedule(wanted, schedule::ScheduledProgram());
  // The fallback line goes to out so it can be redirected on its own, while its explanation stays
  // on err; the run still counts as a failure.
  if (result.status == InstallResult::Status::kNoScheduler) {
    err << "singrove: " << ValidUtf8(result.detail) << '\n';
    if (!result.fallback.empty()) {
      err << "singrove: this crontab line does the same (add it with 'crontab -e'):\n";
      out << ValidUtf8(result.fallback) << '\n';
    }
    return kExitFailed;
  }
  if (result.status != InstallResult::Status::kDone) {
    err << "singrove: " << ValidUtf8(result.detail) << '\n';
    return kExitFailed;
  }
  out << "scheduled " << ScheduleText(wanted) << "; next run "
      << LocalTimeText(NextRun(wanted, schedule::LocalNow())) << '\n';
  // The lingering warning goes to err only when the check reports false, and the exit code stays
  // 0.
  if (schedule::RunsWhileLoggedOut() == false) {
    err << "singrove: scheduled runs happen only while you are logged in (lingering is off); "
           "'loginctl enable-linger' lets them run at any time\n";
  }
  return kExitDone;
}

}  // namespace

int RunScheduleCommand(std::span<const std::string> arguments, std::ostream& out,
                       std::ostream& err) {
  // A help flag in any position wins over every other argument.
  for (const std::string& argument : arguments) {
    if (argument == "-h" || argument == "--help") {
      out << kScheduleHelp;
      return kExitDone;
    }
  }
  if (arguments.empty()) return Show(out);
  // "off" is recognized only as the sole argument.
  if (arguments.size() == 1 && arguments[0] == "off") {
    const InstallResult removed = schedule::RemoveSchedule();
    if (removed.status != InstallResult::Status::kDone) {
      err << "singrove: " << ValidUtf8(removed.detail) << '\n';
      return kExitFailed;
    }
    out << "not scheduled\n";
    return kExitDone;
  }
  // Every other count of arguments is a usage error; ParseSchedule sees only pairs.
  if (arguments.size() != 2) {
    return Usage(err, "schedule takes 'daily HH:MM', 'every N', 'off' or nothing");
  }
  const std::optional<schedule::Schedule> wanted =
      schedule::ParseSchedule(arguments[0], arguments[1]);
  if (!wanted) {
    return Usage(err, "not a schedule: '" + arguments[0] + " " + arguments[1] +
                          "' (daily HH:MM, or every N with N from 1 to 168)");
  }
  return Install(*wanted, out, err);
}

}  // namespace singrove
