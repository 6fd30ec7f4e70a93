// The command line's grammar: what it accepts, its help and version, and the usage errors, which
// all exit with 2 before anything is fetched.

#include <gtest/gtest.h>

#include "cli/Arguments.h"
#include "tests/cli/CliRun.h"

namespace singrove {
namespace {

using test::RunCli;

// Options may stand before or after the target, and "--" makes "-5" a target. "-o" takes the next
// argument even when it looks like an option. "--output=x=y" splits at the first "=", and an empty
// target still parses.
TEST(ParseArguments, ReadsEachCommandWithItsOptionsInAnyOrder) {
  struct Case {
    std::vector<std::string> arguments;
    Command command;
    std::string target;
    bool json;
    std::optional<std::string> outputFile;
  };
  const Case cases[] = {
      {{"list", "10037"}, Command::kList, "10037", false, {}},
      {{"list", "--json", "10037"}, Command::kList, "10037", true, {}},
      {{"list", "10037", "--json"}, Command::kList, "10037", true, {}},
      {{"list", "--", "-5"}, Command::kList, "-5", false, {}},
      {{"list", ""}, Command::kList, "", false, {}},
      {{"resolve", "--json", "http://h/play?s=1"},
       Command::kResolve,
       "http://h/play?s=1",
       true,
       {}},
      {{"save", "u"}, Command::kSave, "u", false, {}},
      {{"save", "-o", "a b.m4a", "u"}, Command::kSave, "u", false, "a b.m4a"},
      {{"save", "u", "--output", "-"}, Command::kSave, "u", false, "-"},
      {{"save", "--output=x=y", "u"}, Command::kSave, "u", false, "x=y"},
      {{"save", "-o", "--json", "u"}, Command::kSave, "u", false, "--json"},
      {{"save", "-o", "f", "--", "-u"}, Command::kSave, "-u", false, "f"},
  };
  for (const Case& c : cases) {
    // Names each case by its last argument when it fails.
    SCOPED_TRACE(c.arguments.back());
    const ParsedArguments parsed = ParseArguments(c.arguments);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.invocation.command, c.command);
    EXPECT_EQ(parsed.invocation.target, c.target);
    EXPECT_EQ(parsed.invocation.json, c.json);
    EXPECT_EQ(parsed.invocation.outputFile, c.outputFile);
    EXPECT_FALSE(parsed.invocation.help);
  }
}

// Arguments are taken strictly in order. A value option takes the next argument or the text after
// "=", "-h" and "--help" set help without being walked, and after "--" everything is positional.
// The first error stops the walk, so later arguments are never taken.
TEST(WalkOptions, TakesFlagsValuesAndPositionalsWhereverTheyStandAndStopsAtTheFirstWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
    std::string walked;  // what the walk took, in order: "flag", "jobs=V", "arg:A"
    bool help = false;
  };
  const Case cases[] = {
      {{"a", "--flag", "b"}, "", "arg:a flag arg:b"},
      {{"--jobs", "3", "a", "--jobs=4"}, "", "jobs=3 arg:a jobs=4"},
      {{"--jobs=", "a"}, "", "jobs= arg:a"},
      {{"--jobs=x=y"}, "", "jobs=x=y"},
      {{"--jobs", "--flag"}, "", "jobs=--flag"},
      {{"-h", "a"}, "", "arg:a", true},
      {{"a", "--help"}, "", "arg:a", true},
      {{"-", "--", "--flag", "-h"}, "", "arg:- arg:--flag arg:-h"},
      {{"a", "--jobs"}, "option '--jobs' needs a value", "arg:a"},
      {{"--flag=1", "a"}, "option '--flag=1' takes no value", ""},
      {{"--flagx"}, "unknown option '--flagx' for 'cmd'", ""},
      {{"--help=1"}, "unknown option '--help=1' for 'cmd'", ""},
      {{"-f", "--flag"}, "unknown option '-f' for 'cmd'", ""},
      {{"--jobs", "bad", "a"}, "not bad", "jobs=bad"},
      {{"a", "wrong", "b"}, "not wrong", "arg:a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::string walked;
    // Joins the taken items with single spaces into the walked string.
    const auto take = [&walked](const std::string& what) {
      walked += (walked.empty() ? "" : " ") + what;
    };
    const CommandOption options[] = {
        {.name = "--flag", .set = [&] { take("flag"); }},
        {.name = "--jobs",
         .take = [&](const std::string& value) -> std::string {
           take("jobs=" + value);
           // A non-empty return is the error that ends the walk; the value is already recorded by
           // then, as "jobs=bad" shows.
           return value == "bad" ? "not bad" : "";
         }},
    };
    bool help = false;
    const std::string error =
        WalkOptions(c.arguments, "cmd", options, &help, [&](const std::string& argument) {
          if (argument == "wrong") return std::string("not wrong");
          take("arg:" + argument);
          return std::string();
        });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(walked, c.walked);
    EXPECT_EQ(help, c.help);
  }
}

// Flag builds an option that sets the given bool when the flag appears.
TEST(WalkOptions, AFlagSetsItsBool) {
  bool json = false;
  bool help = false;
  const std::vector<std::string> arguments = {"--json"};
  const CommandOption options[] = {Flag("--json", &json)};
  EXPECT_EQ(WalkOptions(arguments, "cmd", options, &help, [](const std::string&) { return ""; }),
            "");
  EXPECT_TRUE(json);
  EXPECT_FALSE(help);
}

// Each usage error goes to standard error with exit code 2 and nothing on standard output. Its
// first line is the reason, its second is list's usage line whatever the command, and its last is
// the pointer to --help.
TEST(RunCommandLine, WrongCommandLinesGiveTheReasonAndTheUsageAndExitWithTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // Commands are case-sensitive, and --help and --version accept no further argument. A repeated
  // or empty output name is refused. An invalid byte in an option is shown as U+FFFD.
  const Case cases[] = {
      {{}, "missing command"},
      {{"fetch", "1"}, "unknown command 'fetch'"},
      {{"List", "1"}, "unknown command 'List'"},
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"--help", "list"}, "unexpected argument 'list'"},
      {{"--version", "x"}, "unexpected argument 'x'"},
      {{"list"}, "missing UID"},
      {{"list", "--json"}, "missing UID"},
      {{"list", "1", "2"}, "unexpected argument '2'"},
      {{"list", "-5"}, "unknown option '-5' for 'list'"},
      {{"list", "-o", "f", "1"}, "unknown option '-o' for 'list'"},
      {{"resolve"}, "missing URL"},
      {{"resolve", "--JSON", "u"}, "unknown option '--JSON' for 'resolve'"},
      {{"save", "--json", "u"}, "unknown option '--json' for 'save'"},
      {{"save", "u", "-o"}, "option '-o' needs a file name"},
      {{"save", "u", "--output="}, "option '--output=' needs a file name"},
      {{"save", "-o", "", "u"}, "option '-o' needs a file name"},
      {{"save", "-o", "a", "-o", "b", "u"}, "the output file is given twice"},
      {{"save", "-o", "a"}, "missing URL"},
      {{"list", "--bad\xFF"}, "unknown option '--bad\xEF\xBF\xBD' for 'list'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const test::CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = test::Lines(result.err);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "singrove: " + c.reason);
    EXPECT_EQ(lines[1], "Usage: singrove list [--json] UID");
    EXPECT_EQ(lines.back(), "Try 'singrove --help'.");
  }
}

// Help and the version go to standard output with code 0 and end in a newline. A command's help
// wins even after its options or its URL.
TEST(RunCommandLine, HelpOfTheToolAndOfEachCommandAndTheVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: singrove COMMAND [OPTIONS] ARGUMENT"},
      {{"-h"}, "Usage: singrove COMMAND [OPTIONS] ARGUMENT"},
      {{"list", "--help"}, "Usage: singrove list [--json] UID"},
      {{"list", "--json", "-h"}, "Usage: singrove list [--json] UID"},
      {{"resolve", "--help"}, "Usage: singrove resolve [--json] URL"},
      {{"save", "http://x/play?s=1", "--help"}, "Usage: singrove save [-o FILE] URL"},
      {{"--version"}, "singrove " SINGROVE_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const test::CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(test::Lines(result.out).front(), c.firstLine);
    EXPECT_EQ(result.out.back(), '\n');
  }
  EXPECT_NE(RunCli({"--help"}).out.find("list UID"), std::string::npos);
  // save's help must hold the Chinese phrase checked here.
  EXPECT_NE(RunCli({"save", "--help"}).out.find("保存成功"), std::string::npos);
}

// These are checks on the value itself, made after parsing succeeds, and they still exit with 2.
TEST(RunCommandLine, RefusesArgumentsItCannotUseBeforeFetchingAnything) {
  // Nothing listens on port 1: a fetch would fail with exit 1, not 2.
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string kNotGbk =
      " holds a character that the program's code page (GBK) lacks, or is not UTF-8\n";
  const std::string kNotTypable = " holds a character other than the digits 0-9 and '-'\n";
  // The UID allows only digits and "-". "--" does not bypass this check, and an invalid byte is
  // shown as U+FFFD.
  const Case cases[] = {
      // A user id holds what 编辑框2 lets a person type: digits and the minus sign.
      {{"list", "12a"}, "singrove: the UID '12a'" + kNotTypable},
      {{"list", "1\xF0\x9F\x8E\xB5"}, "singrove: the UID '1\xF0\x9F\x8E\xB5'" + kNotTypable},
      {{"list", "1 2"}, "singrove: the UID '1 2'" + kNotTypable},
      {{"list", "--", "1&uid=2"}, "singrove: the UID '1&uid=2'" + kNotTypable},
      {{"list", "\xFF"}, "singrove: the UID '\xEF\xBF\xBD'" + kNotTypable},
      {{"resolve", "http://127.0.0.1:1/play?s=\xD8\xB3"},
       "singrove: the URL 'http://127.0.0.1:1/play?s=\xD8\xB3'" + kNotGbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const test::CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared: one line, with no usage text after it.
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace singrove
