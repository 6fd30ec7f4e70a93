#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "platform/terminal/Terminal.h"

// The command-line program: the window's flows on a headless window, for scripts and machines
// without a desktop.
int main(int argc, char** argv) {
  singrove::PrepareStandardStreams();
  const std::vector<std::string> arguments = singrove::CommandLineArguments(argc, argv);
  return singrove::RunCommandLine(arguments, std::cout, std::cerr,
                                  {.errIsTerminal = singrove::StandardErrorIsTerminal()});
}
