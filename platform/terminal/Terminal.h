#pragma once

#include <string>
#include <vector>

namespace singrove {

// What the command line takes from the system: its arguments and its two output streams.

// The program's arguments after its name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Standard output and error pass bytes as they are, with LF line ends on every system, and a
// console shows them as UTF-8. A reader that went away makes a write fail (reported like a full
// disk) instead of ending the program.
void PrepareStandardStreams();

// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

}  // namespace singrove
