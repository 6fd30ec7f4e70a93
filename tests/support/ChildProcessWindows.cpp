/*
 * Runs a test program as a child process on Windows through two anonymous pipes. Start builds a
 * quoted command line and gives the child the far ends of the pipes as its standard input and
 * output, keeping the near ends here. ReadLine splits what arrives at newlines and drops a
 * trailing carriage return. The destructor closes both pipes, then terminates and waits for a
 * child that is still running. Each handle is held as an integer, with -1 meaning none.
 */
#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/files/FileNames.h"
#include "tests/support/ChildProcess.h"

namespace singrove::test {
namespace {

HANDLE AsHandle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

void CloseIfOpen(std::intptr_t& value) {
  if (value != -1) ::CloseHandle(AsHandle(std::exchange(value, -1)));
}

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

}  // namespace

ChildProcess::~ChildProcess() {
  CloseInput();
  CloseIfOpen(output_);
  if (process_ != -1) {
    Kill();
    Wait();
  }
}

bool ChildProcess::Start(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments) {
  // Both pipes are made inheritable so the child can receive its ends. The near ends are then
  // taken out of inheritance, because a child holding its own input's write end would never see
  // that input close.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, input = nullptr, output = nullptr, childOutput = nullptr;
  if (!CreatePipe(&childInput, &input, &inherit, 0)) return false;
  if (!CreatePipe(&output, &childOutput, &inherit, 0)) {
    ::CloseHandle(childInput);
    ::CloseHandle(input);
    return false;
  }
  SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  std::wstring commandLine = Quoted(program.wstring());
  for (const std::string& argument : arguments) {
    // Arguments arrive in UTF-8 and are widened through PathOfUtf8 before quoting.
    commandLine += L" " + Quoted(PathOfUtf8(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  // The child writes its errors to the same standard error as this program.
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  // Inheritance must be TRUE for the standard handles to reach the child.
  const bool created = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &started);
  ::CloseHandle(childInput);
  ::CloseHandle(childOutput);
  input_ = reinterpret_cast<std::intptr_t>(input);
  output_ = reinterpret_cast<std::intptr_t>(output);
  if (!created) {
    CloseInput();
    CloseIfOpen(output_);
    return false;
  }
  ::CloseHandle(started.hThread);
  process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
  return true;
}

std::string ChildProcess::ReadLine() {
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char buffer[256];
    DWORD got = 0;
    // A failed ReadFile, as when the child has exited and its end is closed, counts as end of
    // stream, just like a read of zero bytes.
    if (output_ == -1 || !ReadFile(AsHandle(output_), buffer, sizeof buffer, &got, nullptr) ||
        got == 0) {
      return std::exchange(pending_, std::string());
    }
    pending_.append(buffer, got);
  }
}

void ChildProcess::CloseInput() {
  CloseIfOpen(input_);
}

void ChildProcess::Kill() {
  // Kill ends the child with code 137. Wait maps 137 to -1, so a child that exits with 137 by
  // itself also reads as -1.
  if (process_ != -1) TerminateProcess(AsHandle(process_), 137);
}

int ChildProcess::Wait() {
  if (process_ == -1) return -1;
  WaitForSingleObject(AsHandle(process_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(AsHandle(process_), &code);
  CloseIfOpen(process_);
  return code == 137 ? -1 : static_cast<int>(code);
}

std::filesystem::path ProgramBesideThisOne(const std::string& name) {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  // ".exe" is appended to the name given.
  return std::filesystem::path(path).parent_path() / (PathOfUtf8(name).wstring() + L".exe");
}

}  // namespace singrove::test
