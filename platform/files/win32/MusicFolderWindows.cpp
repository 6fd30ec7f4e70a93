// The music folder from the system's known folders, else the user's profile folder.
#include "platform/files/MusicFolder.h"
#include "platform/files/win32/KnownFolder.h"

namespace singrove {

std::filesystem::path MusicFolder() {
  std::filesystem::path folder = win32::KnownFolder(FOLDERID_Music);
  return folder.empty() ? win32::KnownFolder(FOLDERID_Profile) : folder;
}

}  // namespace singrove
