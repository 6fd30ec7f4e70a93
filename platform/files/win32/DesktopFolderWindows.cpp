// The desktop folder from the system's known folders.
#include "platform/files/DesktopFolder.h"
#include "platform/files/win32/KnownFolder.h"

namespace singrove {

std::filesystem::path DesktopFolder() {
  return win32::KnownFolder(FOLDERID_Desktop);
}

}  // namespace singrove
