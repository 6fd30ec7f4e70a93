// The schedule registered as a Task Scheduler task through schtasks, as far as Wine's schtasks
// goes, and read back from the definition the program keeps.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/files/FileNames.h"
#include "platform/schedule/Installer.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ScopedVariable.h"

namespace singrove::schedule {
namespace {

namespace fs = std::filesystem;

// Where Wine's scheduler keeps a registered task's definition (Windows keeps it there too, readable
// by administrators only).
fs::path RegisteredTask() {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return fs::path(windows) / L"system32" / L"tasks" / L"Singrove sync";
}

TEST(TaskInstaller, RegistersTheTaskFromItsDefinitionAndRemovesBoth) {
  test::TemporaryFolder folder;
  test::ScopedVariable appData("APPDATA", Utf8OfPath(folder.Path()));
  const fs::path definition = folder.Path() / "Singrove" / "singrove-sync.xml";
  EXPECT_EQ(RemoveSchedule().status, InstallResult::Status::kDone);  // nothing installed
  EXPECT_FALSE(InstalledSchedule());

  const InstallResult installed = InstallSchedule({Schedule::Kind::kEvery, 0, 0, 6},
                                                  "C:\\Program Files\\Singrove\\singrove-tool.exe");
  ASSERT_EQ(installed.status, InstallResult::Status::kDone) << installed.detail;
  ASSERT_TRUE(fs::exists(definition));
  EXPECT_EQ(test::ReadFile(definition).substr(0, 2), "\xFF\xFE");
  ASSERT_TRUE(InstalledSchedule());
  EXPECT_EQ(ScheduleText(*InstalledSchedule()), "every 6");
  EXPECT_TRUE(fs::exists(RegisteredTask()));

  EXPECT_EQ(RemoveSchedule().status, InstallResult::Status::kDone);
  EXPECT_FALSE(fs::exists(definition));
  EXPECT_FALSE(fs::exists(RegisteredTask()));
  EXPECT_FALSE(InstalledSchedule());
}

}  // namespace
}  // namespace singrove::schedule
