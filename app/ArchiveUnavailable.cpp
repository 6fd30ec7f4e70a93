#include "app/ArchiveWindows.h"

namespace singrove {

// A build without the archive engine opens no archive window; "全部保存…" then says so.
bool OpenArchiveWindow(const std::string&) {
  return false;
}

void CloseArchiveWindows() {}

}  // namespace singrove
