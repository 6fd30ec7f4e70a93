#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace singrove::test {

// A program of the tests started as a process of its own, its standard input and output piped to
// the test. Destroying it kills the process if it still runs and waits for it.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with the arguments (UTF-8); false when it cannot be started.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments);
  // The next line the process writes, without its '\n'; "" once its output has ended.
  std::string ReadLine();
  // Closes the process's standard input (it reads the end of its input).
  void CloseInput();
  // Ends the process at once, as SIGKILL does (TerminateProcess on Windows).
  void Kill();
  // Waits for the process to end; its exit code, or -1 when it was killed by a signal.
  int Wait();

 private:
  std::intptr_t process_ = -1;  // a pid on Linux, a process HANDLE on Windows
  std::intptr_t input_ = -1;    // the write end of its standard input
  std::intptr_t output_ = -1;   // the read end of its standard output
  std::string pending_;         // read past the last line handed out
};

// A program built beside the running test program, such as "lock_taker" (".exe" added on Windows).
std::filesystem::path ProgramBesideThisOne(const std::string& name);

}  // namespace singrove::test
