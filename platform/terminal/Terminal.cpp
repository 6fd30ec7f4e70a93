#include "platform/terminal/Terminal.h"

namespace singrove {

// On Linux the arguments are UTF-8 already and the streams pass bytes as they are.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void UseUtf8StandardStreams() {}

}  // namespace singrove
