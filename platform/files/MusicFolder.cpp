/*
 * Picks the user's music folder on Linux: it tries the XDG music directory, then ~/Music, then the
 * home folder, and returns the first that exists, or an empty path.
 */
#include "platform/files/MusicFolder.h"

#include <string>

#include "platform/files/XdgUserDirs.h"

namespace singrove {

std::filesystem::path MusicFolder() {
  const std::string home = EnvironmentValue("HOME");
  for (std::string folder :
       {XdgUserDir("XDG_MUSIC_DIR", home), home.empty() ? std::string() : home + "/Music", home}) {
    if (!IsFolder(folder)) continue;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return {};
}

}  // namespace singrove
