#include "platform/terminal/Terminal.h"

#include <unistd.h>

#include <csignal>

namespace singrove {

// On Linux the arguments are UTF-8 already and the streams pass bytes as they are.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace singrove
