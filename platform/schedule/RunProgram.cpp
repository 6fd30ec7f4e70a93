/*
 * Runs a program found through PATH with the given arguments, gathers all it writes to standard
 * output and standard error into one string, then waits for it and reports its exit code. Pipe
 * owns both descriptors, so every early return closes them. The child reads /dev/null as input and
 * writes both outputs into the pipe's write end.
 */
#include "platform/schedule/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace singrove::schedule {
namespace {

// A pipe whose ends close when the object goes.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    // O_CLOEXEC keeps both ends out of the child; the dup2 copies onto 1 and 2 do not carry the
    // flag, so the child keeps only those.
    if (::pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
  }
  ~Pipe() {
    CloseEnd(0);
    CloseEnd(1);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseEnd(int end) {
    if (ends[end] >= 0) ::close(ends[end]);
    ends[end] = -1;
  }
};

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run;
  Pipe output;
  if (output.ends[0] < 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output.ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output.ends[1], 2);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned =
      ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before the read loop, or read never sees end of file after
  // the child exits.
  output.CloseEnd(1);
  if (spawned != 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(output.ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // posix_spawnp reports a program it could not execute only as the exit code 127.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A program that itself exits with 127 therefore counts as not started; a child ended by a
  // signal gets -1 and still counts as started.
  run.started = run.exitCode != 127;
  return run;
}

}  // namespace singrove::schedule
