// schedule on the command line, against stand-ins for systemctl and loginctl: installed, shown
// with its next run and the last scheduled run, removed, the crontab line where no user manager
// answers, and wrong command lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "follow/RunLog.h"
#include "platform/files/FileNames.h"
#include "platform/schedule/ScheduleFiles.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SystemdStandIn.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// state_ is built from systemd_.Folder(), which works only because systemd_ is declared, and so
// constructed, before it.
class ScheduleCommand : public ::testing::Test {
 protected:
  // The path of the running test binary. The tests expect the unit file and the crontab line to
  // name this same executable, so the command run through RunCli names the program that runs it.
  fs::path This() const { return fs::read_symlink("/proc/self/exe"); }

  test::SystemdStandIn systemd_;
  // Run records go under this folder's "singrove" subfolder. The first test appends records there
  // and reads them back through "schedule".
  test::ScopedVariable state_{"XDG_STATE_HOME", Utf8OfPath(systemd_.Folder() / "state")};
  test::ScopedVariable user_{"USER", "singer"};
  // With "yes" the install prints no login warning; the second test overrides it with "no" to get
  // one.
  test::ScopedVariable linger_{"LINGER", "yes"};
};

TEST_F(ScheduleCommand, InstallsShowsAndRemovesTheTimer) {
  EXPECT_EQ(RunCli({"schedule"}).out, "not scheduled\n");
  const CliResult installed = RunCli({"schedule", "daily", "08:30"});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_TRUE(installed.out.starts_with("scheduled daily 08:30; next run ")) << installed.out;
  EXPECT_TRUE(installed.out.ends_with(" 08:30\n")) << installed.out;
  EXPECT_EQ(installed.err, "");
  // The unit must start this binary with its path in double quotes, followed by "sync
  // --scheduled".
  EXPECT_NE(test::ReadFile(systemd_.Units() / schedule::kServiceUnitName)
                .find("ExecStart=\"" + This().string() + "\" sync --scheduled\n"),
            std::string::npos);

  const CliResult shown = RunCli({"schedule"});
  EXPECT_EQ(shown.code, 0);
  const std::vector<std::string> lines = test::Lines(shown.out);
  ASSERT_EQ(lines.size(), 2u) << shown.out;
  EXPECT_TRUE(lines[0].starts_with("daily 08:30; next run ")) << lines[0];
  EXPECT_EQ(lines[1], "last scheduled run: none yet");

  const fs::path state = systemd_.Folder() / "state" / "singrove";
  // The scheduled run ends before the manual one, yet the shown line reports the scheduled run
  // with its exit status 75. The later record written "by hand" is passed over.
  ASSERT_TRUE(follow::AppendRunRecord(
      state, {{"end", "2026-01-31T08:35:00Z"}, {"by", "schedule"}, {"exit", 75}}));
  ASSERT_TRUE(follow::AppendRunRecord(state, {{"end", "2026-01-31T09:00:00Z"}, {"by", "hand"}}));
  EXPECT_EQ(test::Lines(RunCli({"schedule"}).out).at(1),
            "last scheduled run: ended 2026-01-31T08:35:00Z with exit status 75");

  const CliResult removed = RunCli({"schedule", "off"});
  EXPECT_EQ(removed.code, 0);
  EXPECT_EQ(removed.out, "not scheduled\n");
  // Removing the schedule leaves no file in the unit folder.
  EXPECT_TRUE(test::FolderNames(systemd_.Units()).empty());
  EXPECT_EQ(RunCli({"schedule"}).out, "not scheduled\n");
}

TEST_F(ScheduleCommand, SaysWhenRunsHappenOnlyWhileTheUserIsLoggedIn) {
  test::ScopedVariable linger("LINGER", "no");
  const CliResult installed = RunCli({"schedule", "every", "6"});
  EXPECT_EQ(installed.code, 0);
  EXPECT_NE(installed.err.find("only while you are logged in"), std::string::npos);
  EXPECT_NE(installed.err.find("loginctl enable-linger"), std::string::npos);
}

TEST_F(ScheduleCommand, WithoutAUserManagerPrintsTheCrontabLineAndExits1) {
  systemd_.StopManager();
  const CliResult result = RunCli({"schedule", "every", "6"});
  EXPECT_EQ(result.code, 1);
  // "every 6" becomes minute 0 of every sixth hour, and the binary's path is single-quoted for the
  // shell. The command exits 1 and creates no unit folder.
  EXPECT_EQ(result.out, "0 */6 * * * '" + This().string() + "' sync --scheduled\n");
  EXPECT_NE(result.err.find("no systemd user manager answers"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("crontab"), std::string::npos);
  EXPECT_FALSE(fs::exists(systemd_.Units()));
}

TEST_F(ScheduleCommand, AWrongCommandLineExits2AndInstallsNothing) {
  // Each row breaks one rule: a missing time, hour 25, an interval of 0 or 169 (6 passes), an
  // unknown kind, and an extra word after "off" or after the interval.
  for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
           {"schedule", "daily"},
           {"schedule", "daily", "25:00"},
           {"schedule", "every", "0"},
           {"schedule", "every", "169"},
           {"schedule", "weekly", "1"},
           {"schedule", "off", "now"},
           {"schedule", "every", "1", "2"},
       }) {
    const CliResult result = RunCli(row);
    EXPECT_EQ(result.code, 2) << row.back();
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Try 'singrove schedule --help'"), std::string::npos);
  }
  // systemd_'s log was never written, so none of the wrong rows got as far as the manager.
  EXPECT_FALSE(fs::exists(systemd_.Log()));
  EXPECT_TRUE(RunCli({"schedule", "--help"}).out.starts_with("Usage: singrove schedule"));
}

}  // namespace
}  // namespace singrove
