#include "app/ProgramStart.h"
#include "platform/toolkit/win32/Win32Toolkit.h"

// The window program on Windows: the flows on the system's own controls.
int main() {
  singrove::Win32Toolkit toolkit;
  return singrove::ProgramStart(toolkit);
}
