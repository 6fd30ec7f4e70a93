#include "platform/toolkit/win32/WindowClass.h"

#include <commctrl.h>

namespace singrove {
namespace {

// The program's own icon (the icon group 1 of its resources, packaging/windows/icon.rc.in), or the
// system's for a program without one.
HICON ProgramIcon() {
  HICON own = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  return own != nullptr ? own : LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
}

}  // namespace

bool RegisterProgramWindowClass(const wchar_t* className, DWORD commonControlClasses) {
  INITCOMMONCONTROLSEX controls{sizeof controls, commonControlClasses};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW known{};
  known.cbSize = sizeof known;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &known)) return true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window once it exists
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hIcon = ProgramIcon();
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace singrove
