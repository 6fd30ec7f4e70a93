// Installing the schedule as systemd user units, against stand-ins for systemctl and loginctl on
// PATH that record how they were called: no test needs a running systemd.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/schedule/Installer.h"
#include "platform/schedule/RunProgram.h"
#include "platform/schedule/ScheduleFiles.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ScopedVariable.h"

namespace singrove::schedule {
namespace {

namespace fs = std::filesystem;

// A folder with stand-ins for systemctl and loginctl first on PATH, and a configuration home of
// its own. systemctl answers as a manager that is there, or (with no manager) as one that is not.
class SystemdStandIn : public ::testing::Test {
 protected:
  SystemdStandIn() {
    fs::create_directories(Bin());
    WriteProgram("systemctl",
                 "echo \"$*\" >> '" + Log().string() +
                     "'\n"
                     "if [ -e '" +
                     (folder_.Path() / "no-manager").string() +
                     "' ]; then\n"
                     "  echo 'Failed to connect to bus: No medium found' >&2; exit 1\nfi\n");
    WriteProgram("loginctl", "echo \"$*\" >> '" + Log().string() + "'\necho Linger=$LINGER\n");
  }

  fs::path Bin() const { return folder_.Path() / "bin"; }
  fs::path Log() const { return folder_.Path() / "calls.txt"; }
  fs::path Units() const { return folder_.Path() / "config" / "systemd" / "user"; }
  void WriteProgram(const std::string& name, const std::string& body) {
    std::ofstream(Bin() / name) << "#!/bin/sh\n" << body;
    fs::permissions(Bin() / name, fs::perms::owner_all);
  }
  void StopManager() { std::ofstream(folder_.Path() / "no-manager"); }

  test::TemporaryFolder folder_;
  test::ScopedVariable path_{"PATH", Bin().string() + ":/usr/bin:/bin"};
  test::ScopedVariable config_{"XDG_CONFIG_HOME", (folder_.Path() / "config").string()};
};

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
  test::ScopedVariable path("PATH", folder_.Path().string());
  const InstallResult result =
      InstallSchedule({Schedule::Kind::kEvery, 0, 0, 6}, "/usr/bin/singrove");
  EXPECT_EQ(result.status, InstallResult::Status::kNoScheduler);
  EXPECT_FALSE(fs::exists(Units()));
}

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

TEST(RunProgram, GivesTheExitCodeAndTheOutputOrSaysItCouldNotStart) {
  const ProgramRun run = RunProgram("sh", {"-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output, "out\nerr\n");
  EXPECT_FALSE(RunProgram("singrove-no-such-program", {}).started);
}

}  // namespace
}  // namespace singrove::schedule
