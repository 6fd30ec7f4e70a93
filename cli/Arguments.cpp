/*
 * Turns the words after the program name into an Invocation for list, resolve and save, and gives
 * other commands a general option walker. ParseArguments first handles a lone "--help" or
 * "--version", then maps the command name and lets ParseCommandArguments read that command's
 * options and its single target. WalkOptions and TakeOption serve commands that bring their own
 * table of CommandOption entries, reporting the first wrong argument as text.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <string_view>

namespace singrove {
namespace {

bool IsHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h";
}

// Any unknown name gives kNone, which ParseArguments turns into an "unknown command" error.
Command CommandNamed(std::string_view name) {
  if (name == "list") return Command::kList;
  if (name == "resolve") return Command::kResolve;
  if (name == "save") return Command::kSave;
  return Command::kNone;
}

constexpr std::string_view kOutputEquals = "--output=";

bool IsOutputOption(std::string_view argument) {
  return argument == "-o" || argument == "--output" || argument.starts_with(kOutputEquals);
}

// The file name of the output option at arguments[at]: after its "=", or the next argument, which
// at then names; "" when there is none.
std::string OutputFileOf(std::span<const std::string> arguments, std::size_t& at) {
  const std::string& option = arguments[at];
  // "--output=a.mp3" gives "a.mp3" and leaves at alone; "--output=" gives "", which the caller
  // reports as a missing file name.
  if (option.starts_with(kOutputEquals)) return option.substr(kOutputEquals.size());
  // For "-o a.mp3" at moves onto "a.mp3", so the caller's loop skips the value instead of reading
  // it as the target.
  if (at + 1 < arguments.size()) return arguments[++at];
  return {};
}

// What the command's one argument is called in messages.
std::string_view TargetName(Command command) {
  return command == Command::kList ? "UID" : "URL";
}

// Reads the options and the argument of a command from arguments[next] on into parsed.
void ParseCommandArguments(std::span<const std::string> arguments, std::size_t next,
                           ParsedArguments& parsed) {
  Invocation& invocation = parsed.invocation;
  bool optionsEnded = false;
  bool haveTarget = false;
  for (; next < arguments.size(); ++next) {
    const std::string& argument = arguments[next];
    // A lone "-" is too short to be an option, so it becomes the target.
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (!isOption) {
      if (haveTarget) {
        parsed.error = "unexpected argument '" + argument + "'";
        return;
      }
      invocation.target = argument;
      haveTarget = true;
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (IsHelp(argument)) {
      invocation.help = true;
    } else if (argument == "--json" && invocation.command != Command::kSave) {
      invocation.json = true;
    } else if (invocation.command == Command::kSave && IsOutputOption(argument)) {
      // outputFile is set only here, so a second -o is caught even when the first came as
      // "--output=".
      if (invocation.outputFile) {
        parsed.error = "the output file is given twice";
        return;
      }
      invocation.outputFile = OutputFileOf(arguments, next);
      if (invocation.outputFile->empty()) {
        parsed.error = "option '" + argument + "' needs a file name";
        return;
      }
    } else {
      parsed.error =
          "unknown option '" + argument + "' for '" + CommandName(invocation.command) + "'";
      return;
    }
  }
  // With --help given, a missing target is not an error.
  if (!haveTarget && !invocation.help) {
    parsed.error = "missing " + std::string(TargetName(invocation.command));
  }
}

// Takes the option at arguments[at] (and its value, which at then names when it is the next
// argument); the reason it is wrong, or "".
std::string TakeOption(std::span<const std::string> arguments, std::size_t& at,
                       std::string_view command, std::span<const CommandOption> options) {
  const std::string& argument = arguments[at];
  const std::size_t equals = argument.find('=');
  // When there is no '=', equals is npos and name is the whole argument; "--jobs=4" gives name
  // "--jobs" and value "4".
  const std::string_view name = std::string_view(argument).substr(0, equals);
  const auto option =
      std::find_if(options.begin(), options.end(),
                   [name](const CommandOption& known) { return known.name == name; });
  if (option == options.end()) {
    return "unknown option '" + argument + "' for '" + std::string(command) + "'";
  }
  if (!option->take) {
    // A flag written with "=", as in "--verify=1", is refused rather than set.
    if (equals != std::string::npos) return "option '" + argument + "' takes no value";
    option->set();
    return {};
  }
  if (equals != std::string::npos) return option->take(argument.substr(equals + 1));
  // The next argument is taken as the value even when it starts with '-', and at moves past it.
  if (at + 1 < arguments.size()) return option->take(arguments[++at]);
  return "option '" + std::string(name) + "' needs a value";
}

}  // namespace

CommandOption Flag(std::string_view name, bool* given) {
  // given is written only when the flag is met, so it must stay valid for as long as the option is
  // in use.
  return {.name = name, .set = [given] { *given = true; }};
}

std::string WalkOptions(std::span<const std::string> arguments, std::string_view command,
                        std::span<const CommandOption> options, bool* help,
                        const PositionalArgument& positional) {
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    std::string error;
    // Here "-" alone and anything after "--" go to positional, the same as a word without a dash.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      error = positional(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (IsHelp(argument)) {
      *help = true;
    } else {
      error = TakeOption(arguments, at, command, options);
    }
    if (!error.empty()) return error;
  }
  return {};
}

ParsedArguments ParseArguments(std::span<const std::string> arguments) {
  ParsedArguments parsed;
  if (arguments.empty()) {
    parsed.error = "missing command";
    return parsed;
  }
  const std::string& first = arguments.front();
  // Help and version count only when they stand alone; with more words the next branch reports the
  // second one.
  if (IsHelp(first) && arguments.size() == 1) {
    parsed.invocation.help = true;
  } else if (first == "--version" && arguments.size() == 1) {
    parsed.invocation.version = true;
  } else if (first.starts_with("-")) {
    // "--help list" gives "unexpected argument 'list'", and any other leading dash word is an
    // unknown option.
    parsed.error = IsHelp(first) || first == "--version"
                       ? "unexpected argument '" + arguments[1] + "'"
                       : "unknown option '" + first + "'";
  } else {
    parsed.invocation.command = CommandNamed(first);
    if (parsed.invocation.command == Command::kNone) {
      parsed.error = "unknown command '" + first + "'";
    } else {
      // Reading starts at index 1, just past the command name.
      ParseCommandArguments(arguments, 1, parsed);
    }
  }
  return parsed;
}

std::string CommandName(Command command) {
  switch (command) {
    case Command::kList:
      return "list";
    case Command::kResolve:
      return "resolve";
    case Command::kSave:
      return "save";
    case Command::kNone:
      break;
  }
  // kNone, the only case that breaks out of the switch, gives "".
  return "";
}

}  // namespace singrove
