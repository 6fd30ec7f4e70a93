/*
 * Runs a test program as a child process on POSIX, through two pipes: one feeds the child's
 * standard input, and the other brings its standard output back to be read line by line. Start
 * forks and execs the program with these pipes in place. ReadLine keeps in pending_ whatever
 * arrives after the first newline. CloseInput ends the child's input. The destructor closes both
 * pipes, then kills and reaps a child that is still running.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "tests/support/ChildProcess.h"

namespace singrove::test {
namespace {

void CloseHandle(std::intptr_t& descriptor) {
  // The descriptor is set to -1 before it is closed, so a second call does nothing.
  if (descriptor >= 0) ::close(static_cast<int>(std::exchange(descriptor, -1)));
}

}  // namespace

ChildProcess::~ChildProcess() {
  CloseInput();
  CloseHandle(output_);
  if (process_ > 0) {
    Kill();
    Wait();
  }
}

bool ChildProcess::Start(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments) {
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps these pipe ends out of exec'd programs. The copies that dup2 makes on
  // descriptors 0 and 1 do not carry the flag, so the child keeps them as its standard input and
  // output.
  if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return false;
  }
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  // In the child, execv returns only on failure. _exit(127) then ends the child without running
  // the parent's exit handlers. Standard error is inherited unchanged.
  if (child == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // Both descriptors are stored before the fork result is checked, so the failure path closes them
  // through the same helpers as the destructor.
  input_ = toChild[1];
  output_ = fromChild[0];
  if (child < 0) {
    CloseInput();
    CloseHandle(output_);
    return false;
  }
  process_ = child;
  return true;
}

std::string ChildProcess::ReadLine() {
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[256];
    // A closed output is treated as end of stream.
    const ssize_t got = output_ < 0 ? 0 : ::read(static_cast<int>(output_), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // At end of stream or on an error, whatever is left without a newline comes back, and may be
    // empty; later calls return "".
    if (got <= 0) return std::exchange(pending_, std::string());
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

void ChildProcess::CloseInput() {
  CloseHandle(input_);
}

void ChildProcess::Kill() {
  if (process_ > 0) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

int ChildProcess::Wait() {
  if (process_ <= 0) return -1;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
  }
  process_ = -1;
  // The exit code is returned only for a normal exit; a child ended by a signal, as after Kill,
  // gives -1. Because process_ is set to -1, a second Wait also returns -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path ProgramBesideThisOne(const std::string& name) {
  std::error_code error;
  // If reading /proc/self/exe fails, the path is empty and the result is just the name.
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name;
}

}  // namespace singrove::test
