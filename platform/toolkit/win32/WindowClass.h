#pragma once

#include <windows.h>

namespace singrove {

// Makes the common controls of classes (ICC_* flags) ready and registers className, a top-level
// window class of the program whose window procedure each window replaces once it exists. Once
// for each class name; true when the class is there.
bool RegisterProgramWindowClass(const wchar_t* className, DWORD commonControlClasses);

}  // namespace singrove
