// user-path, the installer's step: wrong command lines are refused before the system is asked,
// and where no such PATH is kept the command says so and fails.
#include <gtest/gtest.h>

#include "tests/cli/CliRun.h"

namespace singrove {
namespace {

using test::CliResult;
using test::RunCli;

TEST(UserPathCommand, WrongCommandLinesExitWithTwoAndTheUsage) {
  const std::vector<std::string> cases[] = {
      {"user-path"},
      {"user-path", "add"},
      {"user-path", "add", "relative/folder"},
      {"user-path", "remove", ""},
      {"user-path", "put", "/opt/singrove"},
      {"user-path", "add", "/opt/singrove", "/opt/other"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.size() > 2 ? arguments[2] : "");
    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("Usage: singrove user-path add|remove DIR")) << result.err;
  }
}

TEST(UserPathCommand, FailsWhereTheSystemKeepsNoUserPath) {
  for (const char* action : {"add", "remove"}) {
    const CliResult result = RunCli({"user-path", action, "/opt/singrove"});
    EXPECT_EQ(result.code, 1) << action;
    EXPECT_EQ(result.err, "singrove: the user's PATH is changed this way only on Windows\n");
  }
}

TEST(UserPathCommand, IsNotInTheHelp) {
  EXPECT_EQ(RunCli({"--help"}).out.find("user-path"), std::string::npos);
}

}  // namespace
}  // namespace singrove
