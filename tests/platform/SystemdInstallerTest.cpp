// Installing the schedule as systemd user units, against stand-ins for systemctl and loginctl on
// PATH that record how they were called: no test needs a running systemd.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/RunProgram.h"
#include "platform/schedule/Installer.h"
#include "platform/schedule/ScheduleFiles.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SystemdStandIn.h"

namespace singrove::schedule {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh test::SystemdStandIn, which gives the log of recorded calls, the user
// unit folder, and a way to make the user manager unreachable.
class SystemdStandIn : public ::testing::Test {
 protected:
  fs::path Log() const { return systemd_.Log(); }
  fs::path Units() const { return systemd_.Units(); }
  void StopManager() const { systemd_.StopManager(); }

  test::SystemdStandIn systemd_;
};

// show-environment comes first, checking the user manager, then daemon-reload and enable --now; a
// second install replaces the first, as "every 6" shows.
TEST_F(SystemdStandIn, InstallWritesTheUnitsThenReloadsAndEnablesTheTimer) {
  const Schedule daily{Schedule::Kind::kDaily, 8, 30, 0};
  const InstallResult result = InstallSchedule(daily, "/opt/singrove/bin/singrove");
  EXPECT_EQ(result.status, InstallResult::Status::kDone) << result.detail;
  EXPECT_EQ(test::ReadFile(Units() / kTimerUnitName), TimerUnitText(daily));
  EXPECT_EQ(test::ReadFile(Units() / kServiceUnitName),
            ServiceUnitText("/opt/singrove/bin/singrove"));
  EXPECT_EQ(test::ReadFile(Log()),
            "--user show-environment\n--user daemon-reload\n"
            "--user enable --now singrove-sync.timer\n");
  ASSERT_TRUE(InstalledSchedule());
  EXPECT_EQ(ScheduleText(*InstalledSchedule()), "daily 08:30");

  const Schedule every{Schedule::Kind::kEvery, 0, 0, 6};
  ASSERT_EQ(InstallSchedule(every, "/opt/singrove/bin/singrove").status,
            InstallResult::Status::kDone);
  EXPECT_EQ(ScheduleText(*InstalledSchedule()), "every 6");
}

// Once the manager is stopped, show-environment fails; the result carries its error text and no
// unit folder is made.
TEST_F(SystemdStandIn, WithoutAUserManagerNothingIsWritten) {
  StopManager();
  const InstallResult result =
      InstallSchedule({Schedule::Kind::kEvery, 0, 0, 6}, "/usr/bin/singrove");
  EXPECT_EQ(result.status, InstallResult::Status::kNoScheduler);
  EXPECT_NE(result.detail.find("Failed to connect to bus"), std::string::npos) << result.detail;
  EXPECT_FALSE(fs::exists(Units()));
  EXPECT_FALSE(InstalledSchedule());
}

TEST_F(SystemdStandIn, WithoutSystemctlThereIsNoScheduler) {
  // PATH holds only the fixture's folder, so the lookup of systemctl fails.
  test::ScopedVariable path("PATH", systemd_.Folder().string());
  const InstallResult result =
      InstallSchedule({Schedule::Kind::kEvery, 0, 0, 6}, "/usr/bin/singrove");
  EXPECT_EQ(result.status, InstallResult::Status::kNoScheduler);
  EXPECT_FALSE(fs::exists(Units()));
}

// Removing with nothing installed succeeds without calling systemctl; the log is deleted after
// install so only the calls of the removal are compared, and other.timer stays.
TEST_F(SystemdStandIn, RemoveTakesAwayWhatInstallMadeAndNothingElse) {
  fs::create_directories(Units());
  std::ofstream(Units() / "other.timer") << "[Timer]\n";
  EXPECT_EQ(RemoveSchedule().status, InstallResult::Status::kDone);  // nothing installed
  EXPECT_FALSE(fs::exists(Log()));
  ASSERT_EQ(InstallSchedule({Schedule::Kind::kDaily, 1, 2, 0}, "/usr/bin/singrove").status,
            InstallResult::Status::kDone);
  fs::remove(Log());
  EXPECT_EQ(RemoveSchedule().status, InstallResult::Status::kDone);
  EXPECT_EQ(test::FolderNames(Units()), std::vector<std::string>{"other.timer"});
  EXPECT_EQ(test::ReadFile(Log()),
            "--user disable --now singrove-sync.timer\n--user daemon-reload\n");
  EXPECT_FALSE(InstalledSchedule());
}

// The answer follows the LINGER variable, and an empty value gives an unknown answer; the query
// names the user taken from USER.
TEST_F(SystemdStandIn, LingeringIsReadFromLoginctl) {
  test::ScopedVariable user("USER", "singer");
  {
    test::ScopedVariable linger("LINGER", "no");
    EXPECT_EQ(RunsWhileLoggedOut(), false);
  }
  {
    test::ScopedVariable linger("LINGER", "yes");
    EXPECT_EQ(RunsWhileLoggedOut(), true);
  }
  {
    test::ScopedVariable linger("LINGER", "");
    EXPECT_EQ(RunsWhileLoggedOut(), std::nullopt);
  }
  EXPECT_EQ(test::Lines(test::ReadFile(Log())).front(), "show-user singer --property=Linger");
}

// Standard output and error come back together in the order written; a program that cannot be
// found is not started.
TEST(RunProgram, GivesTheExitCodeAndTheOutputOrSaysItCouldNotStart) {
  const ProgramRun run = RunProgram("sh", {"-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output, "out\nerr\n");
  EXPECT_FALSE(RunProgram("singrove-no-such-program", {}).started);
}

}  // namespace
}  // namespace singrove::schedule
