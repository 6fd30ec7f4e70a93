// A program of the system started with CreateProcessW, without a console window of its own (the
// window program starts schtasks), its output read through a pipe.
#include <windows.h>

#include "platform/files/FileNames.h"
#include "platform/schedule/RunProgram.h"

namespace singrove::schedule {
namespace {

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A handle closed when the object goes.
struct OwnedHandle {
  HANDLE handle = nullptr;
  ~OwnedHandle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Appends what the pipe holds now to output, without waiting for more.
void ReadAvailable(HANDLE pipe, std::string& output) {
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    std::string piece(available, '\0');
    DWORD got = 0;
    if (!ReadFile(pipe, piece.data(), available, &got, nullptr) || got == 0) return;
    output.append(piece.data(), got);
  }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle read, write, input;
  if (!CreatePipe(&read.handle, &write.handle, &inherit, 0)) return run;
  SetHandleInformation(read.handle, HANDLE_FLAG_INHERIT, 0);
  input.handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  std::wstring commandLine = Quoted(PathOfUtf8(program).wstring());
  for (const std::string& argument : arguments) {
    commandLine += L" " + Quoted(PathOfUtf8(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.handle;
  startup.hStdOutput = write.handle;
  startup.hStdError = write.handle;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &started)) {
    return run;
  }
  OwnedHandle process{started.hProcess};
  OwnedHandle thread{started.hThread};
  CloseHandle(write.handle);
  write.handle = nullptr;
  run.started = true;
  // The program may start a process that outlives it with the pipe's end (Wine starts its
  // scheduler service so): the output is read while the program runs and once after its end,
  // never to the pipe's close.
  for (;;) {
    const DWORD waited = WaitForSingleObject(process.handle, 50);
    ReadAvailable(read.handle, run.output);
    if (waited != WAIT_TIMEOUT) break;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.handle, &code);
  run.exitCode = static_cast<int>(code);
  return run;
}

}  // namespace singrove::schedule
