// The program's configuration and state folders, as the user's environment names them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files/AppFolders.h"
#include "platform/files/FileNames.h"
#include "tests/support/ScopedVariable.h"

namespace singrove {
namespace {

using test::ScopedVariable;

#ifdef _WIN32
// Each folder is the matching variable with "Singrove" appended: configuration under the roaming
// folder, state under the local one.
TEST(AppFolders, AreSingroveInTheRoamingAndLocalApplicationDataFolders) {
  ScopedVariable roaming("APPDATA", "C:\\users\\someone\\AppData\\Roaming");
  ScopedVariable local("LOCALAPPDATA", "C:\\users\\someone\\AppData\\Local");
  EXPECT_EQ(Utf8OfPath(ConfigurationFolder()), "C:\\users\\someone\\AppData\\Roaming\\Singrove");
  EXPECT_EQ(Utf8OfPath(StateFolder()), "C:\\users\\someone\\AppData\\Local\\Singrove");
}

// With both variables unset, the system folders differ from machine to machine, so the test checks
// only the last name and that each path is absolute.
TEST(AppFolders, WithoutTheVariablesAreTheSystemsKnownFolders) {
  ScopedVariable roaming("APPDATA", std::nullopt);
  ScopedVariable local("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(ConfigurationFolder().filename(), "Singrove");
  EXPECT_TRUE(ConfigurationFolder().is_absolute());
  EXPECT_EQ(StateFolder().filename(), "Singrove");
  EXPECT_TRUE(StateFolder().is_absolute());
}
#else
// In each row, nullopt leaves a variable unset and "" sets it to empty. An expected "" means that
// no folder could be found.
TEST(AppFolders, FollowTheXdgVariablesAndTheirDefaultsInHome) {
  struct Row {
    std::optional<std::string> home, configHome, stateHome;
    std::string configuration, state;
  };
  // Traces: empty or relative XDG values fall back to the defaults under HOME. Without HOME, an
  // absolute XDG_CONFIG_HOME still gives a configuration folder, but the state folder is empty. A
  // relative HOME gives neither folder.
  const Row rows[] = {
      {"/home/a", std::nullopt, std::nullopt, "/home/a/.config/singrove",
       "/home/a/.local/state/singrove"},
      {"/home/a", "/etc/x", "/var/y", "/etc/x/singrove", "/var/y/singrove"},
      {"/home/a", "", "", "/home/a/.config/singrove", "/home/a/.local/state/singrove"},
      // A relative value is ignored, as the XDG rules say.
      {"/home/a", "rel", "rel", "/home/a/.config/singrove", "/home/a/.local/state/singrove"},
      {std::nullopt, "/etc/x", std::nullopt, "/etc/x/singrove", ""},
      {std::nullopt, std::nullopt, std::nullopt, "", ""},
      {"relative", std::nullopt, std::nullopt, "", ""},
  };
  for (const Row& row : rows) {
    // All three variables are set in every row, so nothing from an earlier row carries over.
    ScopedVariable home("HOME", row.home);
    ScopedVariable config("XDG_CONFIG_HOME", row.configHome);
    ScopedVariable state("XDG_STATE_HOME", row.stateHome);
    // The HOME value labels a failing row, with "-" when HOME is unset.
    EXPECT_EQ(ConfigurationFolder().string(), row.configuration) << row.home.value_or("-");
    EXPECT_EQ(StateFolder().string(), row.state) << row.home.value_or("-");
  }
}
#endif

}  // namespace
}  // namespace singrove
