// The desktop folder from the system's known folders.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "platform/files/DesktopFolder.h"

namespace singrove {

std::filesystem::path DesktopFolder() {
  PWSTR found = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &found)) && found != nullptr) {
    folder = found;
  }
  CoTaskMemFree(found);
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return {};
  return folder;
}

}  // namespace singrove
