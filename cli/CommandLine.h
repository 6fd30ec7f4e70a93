#pragma once

#include <ostream>
#include <span>
#include <string>

namespace singrove {

// How the command line writes to its streams.
struct CommandLineOptions {
  bool errIsTerminal = false;  // captions as one status line rewritten in place
};

// Runs the command line made of arguments (those after the program name): results on out,
// captions, usage and failures on err, all UTF-8. Returns the exit code: 0 done, 1 a page that
// did not come, no play address, a failed save, or out that could not be written; 2 a wrong
// command line.
int RunCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   CommandLineOptions options = {});

}  // namespace singrove
