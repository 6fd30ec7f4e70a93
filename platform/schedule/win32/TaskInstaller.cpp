// The schedule as the Task Scheduler task "Singrove sync", registered from its XML definition
// with schtasks. The definition's copy in the configuration folder is what the program reads back:
// the scheduler itself (Wine's, for one) may answer no queries.
#include <windows.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/files/AppFolders.h"
#include "platform/files/FileNames.h"
#include "platform/files/WriteWholeFile.h"
#include "platform/files/win32/KnownFolder.h"
#include "platform/process/RunProgram.h"
#include "platform/schedule/Installer.h"
#include "platform/schedule/ScheduleFiles.h"

namespace singrove::schedule {
namespace {

using Status = InstallResult::Status;

constexpr const wchar_t* kDefinitionName = L"singrove-sync.xml";

std::filesystem::path DefinitionFile() {
  const std::filesystem::path folder = ConfigurationFolder();
  return folder.empty() ? folder : folder / kDefinitionName;
}

// Today at midnight, local, as the task's start boundary.
std::string TodayBoundary() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_s(&parts, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT00:00:00", &parts);
  return text;
}

InstallResult Schtasks(const std::vector<std::string>& arguments) {
  const ProgramRun run = RunProgram("schtasks", arguments);
  if (!run.started) return {Status::kNoScheduler, "schtasks could not be started", {}};
  if (run.exitCode == 0) return {Status::kDone, {}, {}};
  return {Status::kFailed, "schtasks " + arguments.front() + " failed: " + run.output, {}};
}

}  // namespace

InstallResult InstallSchedule(const Schedule& schedule, const std::filesystem::path& program) {
  const std::filesystem::path definition = DefinitionFile();
  if (definition.empty()) return {Status::kFailed, "no configuration folder", {}};
  std::error_code error;
  std::filesystem::create_directories(definition.parent_path(), error);
  const std::string bytes = TaskXmlFileBytes(
      TaskXml(schedule, program, win32::KnownFolder(FOLDERID_Profile), TodayBoundary()));
  if (error || !WriteWholeFile(definition, Bytes(bytes.begin(), bytes.end()))) {
    return {Status::kFailed, "cannot write " + Utf8OfPath(definition), {}};
  }
  InstallResult created =
      Schtasks({"/Create", "/XML", Utf8OfPath(definition), "/TN", std::string(kTaskName), "/F"});
  if (created.status != Status::kDone) std::filesystem::remove(definition, error);
  return created;
}

InstallResult RemoveSchedule() {
  const std::filesystem::path definition = DefinitionFile();
  std::error_code error;
  if (definition.empty() || !std::filesystem::exists(definition, error)) {
    return {Status::kDone, {}, {}};
  }
  InstallResult deleted = Schtasks({"/Delete", "/TN", std::string(kTaskName), "/F"});
  std::filesystem::remove(definition, error);
  // A task the scheduler no longer knows is removed all the same.
  if (deleted.status == Status::kFailed) deleted.status = Status::kDone;
  return deleted;
}

std::optional<Schedule> InstalledSchedule() {
  const std::filesystem::path definition = DefinitionFile();
  if (definition.empty()) return std::nullopt;
  std::ifstream file(definition, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The schedule's mark is ASCII: the low bytes of the UTF-16 units after the byte-order mark.
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    if (bytes[i + 1] == 0) text += bytes[i];
  }
  return ScheduleOfInstalledText(text);
}

std::filesystem::path ScheduledProgram() {
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return {};
  return std::filesystem::path(path).parent_path() / L"singrove-tool.exe";
}

std::optional<bool> RunsWhileLoggedOut() {
  return std::nullopt;
}

}  // namespace singrove::schedule
