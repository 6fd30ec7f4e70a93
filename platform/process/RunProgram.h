#pragma once

#include <string>
#include <vector>

namespace singrove {

// What a program run to its end gave.
struct ProgramRun {
  bool started = false;  // false when the program could not be found or started
  int exitCode = -1;     // its exit code; -1 when it ended by a signal
  std::string output;    // its standard output and standard error together
};

// Runs a program of the system (found on PATH) with the arguments (UTF-8), its standard input
// empty and no console window of its own, and waits for its end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace singrove
