// The schedule as a systemd user timer and service, managed through systemctl --user.
#include <fstream>
#include <iterator>

#include "platform/files/AppFolders.h"
#include "platform/files/FileNames.h"
#include "platform/files/WriteWholeFile.h"
#include "platform/files/XdgUserDirs.h"
#include "platform/process/RunProgram.h"
#include "platform/schedule/Installer.h"
#include "platform/schedule/ScheduleFiles.h"

namespace singrove::schedule {
namespace {

using Status = InstallResult::Status;

// $XDG_CONFIG_HOME/systemd/user (default ~/.config); empty when neither is set.
std::filesystem::path UnitFolder() {
  // Takes the parent of the configuration folder, so the units go into systemd/user beside it; an
  // empty configuration folder gives an empty result.
  const std::filesystem::path configuration = ConfigurationFolder();  // .../singrove
  return configuration.empty() ? configuration : configuration.parent_path() / "systemd" / "user";
}

// The fallback here is always empty; only InstallSchedule fills it.
InstallResult Result(Status status, std::string detail = {}) {
  return {status, std::move(detail), {}};
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Runs systemctl --user with the arguments; kDone, or why not.
InstallResult Systemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"--user"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const ProgramRun run = RunProgram("systemctl", words);
  // When systemctl could not be executed, that reads as no scheduler rather than as a failure.
  if (!run.started) return Result(Status::kNoScheduler, "systemctl is not installed");
  if (run.exitCode == 0) return Result(Status::kDone);
  return Result(Status::kFailed,
                "systemctl --user " + arguments.front() + " failed: " + Trimmed(run.output));
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  return WriteWholeFile(path, Bytes(text.begin(), text.end()));
}

}  // namespace

InstallResult InstallSchedule(const Schedule& schedule, const std::filesystem::path& program) {
  const std::filesystem::path units = UnitFolder();
  if (units.empty()) return Result(Status::kFailed, "no configuration folder (HOME is not set)");
  // A manager that answers this answers the reload and the enabling too.
  InstallResult manager = Systemctl({"show-environment"});
  // A manager that fails this probe also counts as absent, so the caller gets kNoScheduler with
  // the crontab line as fallback, and nothing has been written yet.
  if (manager.status != Status::kDone) {
    if (manager.status == Status::kFailed) manager.status = Status::kNoScheduler;
    manager.detail = "no systemd user manager answers (" + manager.detail + ")";
    manager.fallback = CrontabLine(schedule, program);
    return manager;
  }
  std::error_code error;
  std::filesystem::create_directories(units, error);
  // The service is written before the timer that starts it; the first failure stops the install
  // and names the folder in the detail.
  if (error || !WriteText(units / kServiceUnitName, ServiceUnitText(program)) ||
      !WriteText(units / kTimerUnitName, TimerUnitText(schedule))) {
    return Result(Status::kFailed, "cannot write the units in " + Utf8OfPath(units));
  }
  // The reload makes the manager read the new files before the enable; each failure is returned as
  // Systemctl reported it.
  InstallResult reloaded = Systemctl({"daemon-reload"});
  if (reloaded.status != Status::kDone) return reloaded;
  // --now starts the timer at once as well as enabling it for timers.target.
  return Systemctl({"enable", "--now", std::string(kTimerUnitName)});
}

InstallResult RemoveSchedule() {
  const std::filesystem::path units = UnitFolder();
  std::error_code error;
  // No timer file means nothing to remove, which counts as done.
  if (units.empty() || !std::filesystem::exists(units / kTimerUnitName, error)) {
    return Result(Status::kDone);
  }
  // Disabling fails where no manager answers; the files go all the same.
  Systemctl({"disable", "--now", std::string(kTimerUnitName)});
  // Only the timer's removal decides the result; the service file's removal is not checked.
  const bool removed = std::filesystem::remove(units / kTimerUnitName, error) && !error;
  std::filesystem::remove(units / kServiceUnitName, error);
  if (!removed) return Result(Status::kFailed, "cannot remove " + Utf8OfPath(units));
  Systemctl({"daemon-reload"});
  return Result(Status::kDone);
}

std::optional<Schedule> InstalledSchedule() {
  const std::filesystem::path units = UnitFolder();
  if (units.empty()) return std::nullopt;
  // A missing or unreadable file leaves the text empty, so the result is nothing.
  std::ifstream file(units / kTimerUnitName, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return ScheduleOfInstalledText(text);
}

std::filesystem::path ScheduledProgram() {
  std::error_code error;
  // The link names this process's executable; on failure the path is empty.
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::optional<bool> RunsWhileLoggedOut() {
  const std::string user = EnvironmentValue("USER");
  if (user.empty()) return std::nullopt;
  const ProgramRun run = RunProgram("loginctl", {"show-user", user, "--property=Linger"});
  if (!run.started || run.exitCode != 0) return std::nullopt;
  // Any answer other than Linger=yes or Linger=no means it cannot tell.
  if (run.output.starts_with("Linger=yes")) return true;
  if (run.output.starts_with("Linger=no")) return false;
  return std::nullopt;
}

}  // namespace singrove::schedule
