// posix_spawn with pipes for the child's standard streams.
#include "platform/process/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace singrove {
namespace {

// Setting the end to -1 as it closes makes a second call do nothing, so CloseInput and the
// destructor may both run on the same descriptor.
void CloseEnd(std::intptr_t& descriptor) {
  if (descriptor >= 0) ::close(static_cast<int>(std::exchange(descriptor, -1)));
}

// A pipe whose ends not handed on close when the object goes.
struct Pipe {
  std::intptr_t read = -1;
  std::intptr_t write = -1;
  Pipe() {
    int ends[2];
    // With O_CLOEXEC no pipe end passes through exec except the copies that the file actions place
    // on 0, 1 and 2. If pipe2 fails, both ends stay -1 and Open reports false.
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    CloseEnd(read);
    CloseEnd(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool Open() const { return read >= 0; }
};

// The exit code of a wait status; -1 for a process ended by a signal.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  CloseInput();
  CloseEnd(output_);
  // Closing both pipe ends first means a child blocked on them sees their end. Kill then Wait
  // reaps the process so none is left unreaped.
  if (process_ > 0 && !ended_) {
    Kill();
    Wait();
  }
}

bool ChildProcess::Start(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, const ChildOptions& options) {
  // A second Start is refused while a process is held; Wait sets process_ back to -1, which allows
  // reuse.
  if (process_ > 0) return false;
  Pipe input;
  Pipe output;
  if (!input.Open() || !output.Open()) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.inputEmpty) {
    // With inputEmpty the input pipe is never given to the child, and both of its ends close when
    // input goes out of scope.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, static_cast<int>(input.read), 0);
  }
  posix_spawn_file_actions_adddup2(&actions, static_cast<int>(output.write), 1);
  if (options.errorToOutput) {
    posix_spawn_file_actions_adddup2(&actions, static_cast<int>(output.write), 2);
  }
  // argv points into the strings of words, so words must outlive the spawn call; argv[0] is the
  // program as given.
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const auto spawn = options.searchPath ? ::posix_spawnp : ::posix_spawn;
  const int spawned = spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On failure the Pipe destructors close all four ends.
  if (spawned != 0) return false;
  process_ = child;
  ended_ = false;
  // Only the parent's ends are taken out of the Pipes. The child-side ends close here, so output
  // reaches its end once the child and any process inheriting its copy close it.
  if (!options.inputEmpty) input_ = std::exchange(input.write, -1);
  output_ = std::exchange(output.read, -1);
  return true;
}

std::size_t ChildProcess::ReadSome(char* buffer, std::size_t size) {
  for (;;) {
    // A closed output reads as its end, EINTR is retried, and any other error also reads as 0.
    const ssize_t got = output_ < 0 ? 0 : ::read(static_cast<int>(output_), buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
}

void ChildProcess::ReadAvailable(std::string& output) {
  output += std::exchange(pending_, std::string());
  // Text that ReadLine buffered is handed out first to keep the order. poll with timeout 0 never
  // blocks, so the loop reads only while data is ready.
  pollfd ready{.fd = static_cast<int>(output_), .events = POLLIN, .revents = 0};
  while (output_ >= 0 && ::poll(&ready, 1, 0) > 0) {
    char buffer[4096];
    const ssize_t got = ::read(static_cast<int>(output_), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    output.append(buffer, static_cast<std::size_t>(got));
  }
}

void ChildProcess::CloseInput() {
  CloseEnd(input_);
}

void ChildProcess::Kill() {
  if (process_ > 0 && !ended_) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

bool ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  // A process that was never started, or has already been reaped, counts as ended.
  if (process_ <= 0 || ended_) return true;
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, and the check repeats every 5 ms: a 50 ms timeout
    // gives about ten checks. A reaped pid cannot be waited for again, so ended_ and exitCode_
    // keep the result for Wait.
    const pid_t waited = ::waitpid(static_cast<pid_t>(process_), &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited != 0) {
      ended_ = true;
      exitCode_ = waited < 0 ? -1 : ExitCodeOf(status);
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ChildProcess::Wait() {
  if (process_ <= 0) return -1;
  if (!ended_) {
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(static_cast<pid_t>(process_), &status, 0)) < 0 && errno == EINTR) {
    }
    exitCode_ = waited < 0 ? -1 : ExitCodeOf(status);
  }
  // Clearing process_ lets Start run again, and the destructor then skips Kill.
  process_ = -1;
  ended_ = false;
  return exitCode_;
}

}  // namespace singrove
