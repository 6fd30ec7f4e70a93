#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace singrove {

// How a child process is started.
struct ChildOptions {
  bool searchPath = false;     // a bare program name is looked for on PATH
  bool errorToOutput = false;  // its standard error goes to the output pipe (else to ours)
  bool inputEmpty = false;     // its standard input is empty (else a pipe from this process)
  bool noWindow = false;       // on Windows, no console window of its own
};

// A program started as a process of its own, its standard output piped to this one (and its
// input, unless empty). Destroying it kills the process if it still runs and waits for it. It
// owns the system's handles.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with the arguments (UTF-8); false when it cannot be started (on Linux a
  // program that cannot be executed is told only by the exit code 127).
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const ChildOptions& options = {});
  // The next line the process writes, without its line end ("\n" or "\r\n"); "" once its output has
  // ended.
  std::string ReadLine();
  // Appends to output what the process has written and this one not read yet, without waiting.
  void ReadAvailable(std::string& output);
  // Closes the process's standard input (it reads the end of its input).
  void CloseInput();
  // Ends the process at once, as SIGKILL does (TerminateProcess on Windows).
  void Kill();
  // Waits at most timeout for the process to end; true once it has ended.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Waits for the process to end; its exit code, or -1 when it was killed (or never started).
  int Wait();

 private:
  // Reads what the process writes next into buffer, waiting for it; 0 once its output has ended.
  std::size_t ReadSome(char* buffer, std::size_t size);

  std::intptr_t process_ = -1;  // a pid on Linux, a process HANDLE on Windows
  std::intptr_t input_ = -1;    // the write end of its standard input
  std::intptr_t output_ = -1;   // the read end of its standard output
  std::string pending_;         // read past the last line handed out
  bool ended_ = false;          // the process has ended and exitCode_ holds its code
  int exitCode_ = -1;
};

}  // namespace singrove
