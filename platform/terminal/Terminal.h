#pragma once

#include <string>
#include <vector>

namespace singrove {

// What the command line takes from the system: its arguments and its two output streams.

// The program's arguments after its name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Standard output and error pass bytes as they are, with LF line ends on every system, and a
// console shows them as UTF-8.
void UseUtf8StandardStreams();

}  // namespace singrove
