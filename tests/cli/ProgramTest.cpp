// The singrove program itself, run as a separate process the way scripts run it: its exit codes,
// its two output streams, and a save into the folder it runs in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "app/Service.h"
#include "cli/CommandLine.h"
#include "demo/DemoService.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ForkSafety.h"

extern char** environ;

namespace singrove {
namespace {

// Where the program's standard output goes: a file in its folder, a file named here, or a pipe
// whose reader has gone.
struct Output {
  std::string file;  // "" for a file in the folder
  bool closedPipe = false;
};

// Runs the program with the arguments in folder; its standard output and error go to files there
// (unless output names another place).
test::CliResult RunProgram(const std::filesystem::path& folder, std::vector<std::string> arguments,
                           const Output& output = {}) {
  const std::string outPath = output.file.empty() ? (folder / ".stdout").string() : output.file;
  const std::string errPath = (folder / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int pipeEnds[2] = {-1, -1};
  if (output.closedPipe) {
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    ::close(pipeEnds[0]);  // nobody will read
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{const_cast<char*>(SINGROVE_CLI_PROGRAM)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  test::CliResult result;
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (output.file.empty() && !output.closedPipe) {
    result.out = test::ReadFile(outPath);
    std::filesystem::remove(outPath);
  }
  result.err = test::ReadFile(errPath);
  std::filesystem::remove(errPath);
  return result;
}

TEST(SingroveProgram, ExitsWithTheCodeOfItsCommandLine) {
  const test::TemporaryFolder folder;
  const test::CliResult version = RunProgram(folder.Path(), {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "singrove " SINGROVE_VERSION "\n");

  const test::CliResult wrong = RunProgram(folder.Path(), {"lsit", "10037"});
  EXPECT_EQ(wrong.code, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(wrong.err.starts_with("singrove: unknown command 'lsit'\nUsage:")) << wrong.err;

  const test::CliResult failed = RunProgram(folder.Path(), {"resolve", "http://127.0.0.1:1/"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(test::FolderNames(folder.Path()).empty());
}

TEST(SingroveProgram, ResolvesAndSavesUnderTheProposedNameInItsCurrentFolder) {
  DemoService service;
  ASSERT_TRUE(service.Start(0));
  const test::TemporaryFolder folder;
  const std::string page = service.BaseUrl() + "/play?s=u10037w0005";  // "AC/DC 致敬"

  const test::CliResult resolved = RunProgram(folder.Path(), {"resolve", page});
  EXPECT_EQ(resolved.code, 0);
  EXPECT_EQ(resolved.out, "AC/DC 致敬 \n" + service.BaseUrl() + "/audio/u10037w0005.m4a\n");

  const test::CliResult saved = RunProgram(folder.Path(), {"save", page});
  EXPECT_EQ(saved.code, 0);
  EXPECT_EQ(saved.out, "保存成功\n");
  EXPECT_EQ(saved.err, "");
  // The window's proposal: the title with its '/' made '_', then ".m4a".
  EXPECT_EQ(test::FolderNames(folder.Path()), std::vector<std::string>{"AC_DC 致敬 .m4a"});
  EXPECT_GT(std::filesystem::file_size(folder.Path() / "AC_DC 致敬 .m4a"), 0u);
}

// Output that cannot be written (a full disk, a reader that went away) fails every command with 1
// and a message, where the command itself would have succeeded.
TEST(SingroveProgram, ExitsWithOneWhenItsOutputCannotBeWritten) {
  DemoService service;
  ASSERT_TRUE(service.Start(0));
  const test::TemporaryFolder folder;
  const std::string page = service.BaseUrl() + "/play?s=u10037w0005";
  // The output's fields stand flat in a case: with an Output in each case of the array, GCC 12 at
  // -O3 takes its string for uninitialised (a false -Wmaybe-uninitialized).
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string file;  // of the output
    bool closedPipe;
    std::string reason;
  };
  const Case cases[] = {
      {"version to a full disk", {"--version"}, "/dev/full", false, "No space left on device"},
      {"help to a full disk", {"list", "--help"}, "/dev/full", false, "No space left on device"},
      {"resolve to a full disk", {"resolve", page}, "/dev/full", false, "No space left on device"},
      {"resolve into a closed pipe", {"resolve", page}, "", true, "Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::CliResult result =
        RunProgram(folder.Path(), c.arguments, {.file = c.file, .closedPipe = c.closedPipe});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "singrove: the standard output could not be written: " + c.reason + "\n");
  }
  EXPECT_TRUE(test::FolderNames(folder.Path()).empty());
}

// A stream buffer that refuses every byte, as a full disk does.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(RunCommandLine, ListExitsWithOneWhenItsRowsCannotBeWritten) {
  DemoService service;
  ASSERT_TRUE(service.Start(0));
  SetServiceHostForTests("127.0.0.1:" + std::to_string(service.Port()));
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  std::ostringstream err;
  const int code = RunCommandLine(std::vector<std::string>{"list", "10015"}, out, err);
  SetServiceHostForTests("");
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(err.str().ends_with("singrove: the standard output could not be written\n"))
      << err.str();
}

// On a terminal the captions are one status line, each caption rewriting it in place; only the
// rows go to standard output. The command line runs in a child on a pseudo-terminal, against a
// service in this process.
TEST(RunCommandLine, ListRewritesOneStatusLineOnATerminal) {
  if (test::kForkedChildrenMayHang) GTEST_SKIP() << "a forked child may wait forever under ASan";
  DemoService service;
  ASSERT_TRUE(service.Start(0));
  SetServiceHostForTests("127.0.0.1:" + std::to_string(service.Port()));
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    const int code = RunCommandLine(std::vector<std::string>{"list", "10016"}, std::cout, std::cerr,
                                    {.errIsTerminal = ::isatty(STDERR_FILENO) == 1});
    std::cout.flush();
    std::cerr.flush();
    ::_exit(code);
  }
  SetServiceHostForTests("");
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the child and its terminal are gone
    }
  }
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string kClear = "\x1b[K";
  const std::vector<std::string> captions = {
      "正在载入歌曲目录，请等待...",
      "载入中：1/16",
      "载入中：2/16",
  };
  std::string expectedStart;
  for (const std::string& caption : captions) expectedStart += "\r" + caption + kClear;
  EXPECT_TRUE(shown.starts_with(expectedStart)) << shown;
  EXPECT_NE(shown.find("\r载入中：16/16" + kClear + "\r载入完成，共载入歌曲 16 首" + kClear + "\r"),
            std::string::npos)
      << shown;
  // One line in all: the terminal ends it once, after the last caption (its "\n" shows as "\r\n").
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
  EXPECT_TRUE(shown.ends_with(kClear + "\r\n")) << shown;
}

}  // namespace
}  // namespace singrove
