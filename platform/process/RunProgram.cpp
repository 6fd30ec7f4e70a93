#include "platform/process/RunProgram.h"

#include "platform/files/FileNames.h"
#include "platform/process/ChildProcess.h"

namespace singrove {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run;
  ChildProcess child;
  if (!child.Start(
          PathOfUtf8(program), arguments,
          {.searchPath = true, .errorToOutput = true, .inputEmpty = true, .noWindow = true})) {
    return run;
  }
  // The program may start a process that outlives it with the pipe's end (Wine starts its
  // scheduler service so): the output is read while the program runs and once after its end,
  // never to the pipe's close.
  while (!child.WaitFor(std::chrono::milliseconds(50))) child.ReadAvailable(run.output);
  child.ReadAvailable(run.output);
  run.exitCode = child.Wait();
#ifdef _WIN32
  run.started = true;
#else
  // A program that could not be executed ends with the exit code 127.
  run.started = run.exitCode != 127;
#endif
  return run;
}

}  // namespace singrove
