// The command line on Windows: arguments from the wide command line, streams in binary mode.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/codepage/win32/WindowsCodePages.h"
#include "platform/terminal/Terminal.h"

namespace singrove {

// argv holds the arguments in the ANSI code page, which loses what it lacks; the wide command
// line has them all.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view argument(wide[i]);
    arguments.push_back(win32::EncodeCodePage(win32::kCodePageUtf8,
                                              std::u16string(argument.begin(), argument.end())));
  }
  LocalFree(wide);
  return arguments;
}

// A reader that went away already makes a write fail on Windows. A console draws the archive's
// progress display, which moves the cursor with ANSI sequences, once asked to (Windows 10 on).
void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(win32::kCodePageUtf8);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

}  // namespace singrove
