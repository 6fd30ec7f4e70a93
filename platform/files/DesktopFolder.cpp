/*
 * Picks the XDG desktop entry, else $HOME/Desktop, and keeps the first one that exists as a
 * folder.
 */
#include "platform/files/DesktopFolder.h"

#include <string>

#include "platform/files/XdgUserDirs.h"

namespace singrove {

std::filesystem::path DesktopFolder() {
  const std::string home = EnvironmentValue("HOME");
  std::string folder = XdgUserDir("XDG_DESKTOP_DIR", home);
  if (!IsFolder(folder)) folder = home.empty() ? std::string() : home + "/Desktop";
  if (!IsFolder(folder)) return {};
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace singrove
