#pragma once

#include <filesystem>
#include <string>

#include "platform/process/ChildProcess.h"

namespace singrove::test {

// A program of the tests started as a process of its own: the platform's process runner.
using singrove::ChildProcess;

// A program built beside the running test program, such as "lock_taker" (".exe" added on Windows).
std::filesystem::path ProgramBesideThisOne(const std::string& name);

}  // namespace singrove::test
