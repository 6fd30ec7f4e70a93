// CreateProcessW with pipes for the child's standard streams.
#include <windows.h>

#include <utility>

#include "platform/files/FileNames.h"
#include "platform/process/ChildProcess.h"

namespace singrove {
namespace {

HANDLE AsHandle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

// -1 marks a closed slot, so a second close does nothing.
void CloseIfOpen(std::intptr_t& value) {
  if (value != -1) ::CloseHandle(AsHandle(std::exchange(value, -1)));
}

// A handle closed when the object goes, unless handed on.
struct OwnedHandle {
  HANDLE handle = nullptr;
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    // Release hands the handle on as nullptr, so only handles not handed on are closed here.
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  std::intptr_t Release() {
    return reinterpret_cast<std::intptr_t>(std::exchange(handle, nullptr));
  }
};

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and one more escapes the quote; elsewhere they stay
    // as they are. For example, a\"b becomes "a\\\"b".
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A killed process's exit code, which Wait tells as -1.
constexpr UINT kKilledCode = 137;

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
                         const std::vector<std::string>& arguments, const ChildOptions& options) {
  if (process_ != -1) return false;
  // Inheritable, so that the child-side pipe ends and NUL pass to the child through
  // bInheritHandles.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle childInput, input, output, childOutput;
  // Any early return lets the OwnedHandles close whatever was already created.
  if (!CreatePipe(&output.handle, &childOutput.handle, &inherit, 0)) return false;
  // The parent's ends are made non-inheritable so the child holds only its own ends. An inherited
  // write end of its input would keep that input from ever ending.
  SetHandleInformation(output.handle, HANDLE_FLAG_INHERIT, 0);
  if (options.inputEmpty) {
    childInput.handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
  } else {
    if (!CreatePipe(&childInput.handle, &input.handle, &inherit, 0)) return false;
    SetHandleInformation(input.handle, HANDLE_FLAG_INHERIT, 0);
  }
  // When the application name is null, CreateProcessW takes the quoted first word of the command
  // line as the program and searches for it. It needs a writable buffer, which is why data() is
  // passed.
  std::wstring commandLine = Quoted(program.wstring());
  for (const std::string& argument : arguments) {
    commandLine += L" " + Quoted(PathOfUtf8(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput.handle;
  startup.hStdOutput = childOutput.handle;
  startup.hStdError = options.errorToOutput ? childOutput.handle : GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(options.searchPath ? nullptr : program.c_str(), commandLine.data(), nullptr,
                      nullptr, TRUE, options.noWindow ? CREATE_NO_WINDOW : 0, nullptr, nullptr,
                      &startup, &started)) {
    return false;
  }
  ::CloseHandle(started.hThread);
  process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
  // childInput and childOutput close as their OwnedHandles go, so output reaches its end once the
  // child and its heirs close their copies.
  if (!options.inputEmpty) input_ = input.Release();
  output_ = output.Release();
  return true;
}

// ReadFile fails once every writer has closed the pipe, and that failure reads as end of output
// (0).
std::size_t ChildProcess::ReadSome(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (output_ == -1 ||
      !ReadFile(AsHandle(output_), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    return 0;
  }
  return got;
}

void ChildProcess::ReadAvailable(std::string& output) {
  output += std::exchange(pending_, std::string());
  DWORD available = 0;
  // PeekNamedPipe reports the bytes ready without blocking. Reading exactly that many keeps
  // ReadFile from waiting.
  while (output_ != -1 &&
         PeekNamedPipe(AsHandle(output_), nullptr, 0, nullptr, &available, nullptr) &&
         available > 0) {
    std::string piece(available, '\0');
    DWORD got = 0;
    if (!ReadFile(AsHandle(output_), piece.data(), available, &got, nullptr) || got == 0) return;
    output.append(piece.data(), got);
  }
}

void ChildProcess::CloseInput() {
  CloseIfOpen(input_);
}

void ChildProcess::Kill() {
  // The code kKilledCode is what Wait turns into -1.
  if (process_ != -1) TerminateProcess(AsHandle(process_), kKilledCode);
}

bool ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  // The timeout in milliseconds is passed straight through as the DWORD wait; a process never
  // started counts as ended.
  return process_ == -1 || WaitForSingleObject(AsHandle(process_),
                                               static_cast<DWORD>(timeout.count())) != WAIT_TIMEOUT;
}

int ChildProcess::Wait() {
  if (process_ == -1) return -1;
  WaitForSingleObject(AsHandle(process_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(AsHandle(process_), &code);
  // Closing the handle sets process_ to -1, so Start may run again and a second Wait returns -1.
  CloseIfOpen(process_);
  return code == kKilledCode ? -1 : static_cast<int>(code);
}

}  // namespace singrove
