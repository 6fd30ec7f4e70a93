#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace singrove {

// The commands of the command line.
enum class Command { kNone, kList, kResolve, kSave };

// What the command line asks for, its texts in UTF-8 as typed.
struct Invocation {
  Command command = Command::kNone;
  bool help = false;     // --help: of the tool (no command) or of the command
  bool version = false;  // --version
  bool json = false;     // --json: list and resolve
  std::string target;    // the UID of list, the song page address of resolve and save
  std::optional<std::string> outputFile;  // -o FILE of save
};

// The invocation, or the reason the arguments make none (error not empty).
struct ParsedArguments {
  Invocation invocation;
  std::string error;
};

// Reads the arguments that follow the program name. A command's options may stand before or after
// its argument; "--" ends the options, so "list -- -5" lists the user "-5". Help wins over a
// missing argument.
ParsedArguments ParseArguments(std::span<const std::string> arguments);

// The name of a command as typed ("list"); "" for none.
std::string CommandName(Command command);

// One option a command takes: a flag, or an option with a value ("--jobs N" or "--jobs=N").
struct CommandOption {
  std::string_view name;  // "--jobs"
  // Of a flag: what its being given does.
  std::function<void()> set{};
  // Of an option with a value: takes the value; the reason it is wrong, or "".
  std::function<std::string(const std::string& value)> take{};
};

// The flag name that sets *given.
CommandOption Flag(std::string_view name, bool* given);

// What a command does with each argument that is no option: the reason it is wrong, or "".
using PositionalArgument = std::function<std::string(const std::string& argument)>;

// Walks a command's arguments in order: each option of options (they may stand anywhere), "-h"
// and "--help" into *help, every other argument to positional; after "--" every argument is
// positional, and so is "-". Stops at the first wrong argument and gives its reason ("" when
// none): an option command does not take, a flag given a value, a value missing.
std::string WalkOptions(std::span<const std::string> arguments, std::string_view command,
                        std::span<const CommandOption> options, bool* help,
                        const PositionalArgument& positional);

}  // namespace singrove
