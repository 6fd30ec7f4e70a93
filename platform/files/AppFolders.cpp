#include "platform/files/AppFolders.h"

#include <string>

#include "platform/files/XdgUserDirs.h"

namespace singrove {
namespace {

// $variable when it holds an absolute path (the XDG rule: a relative one is ignored), else
// $HOME/fallback; "singrove" inside it.
std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
  std::string base = EnvironmentValue(variable);
  if (base.empty() || base.front() != '/') {
    const std::string home = EnvironmentValue("HOME");
    if (home.empty() || home.front() != '/') return {};
    base = home + "/" + fallback;
  }
  return std::filesystem::path(base) / "singrove";
}

}  // namespace

std::filesystem::path ConfigurationFolder() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path StateFolder() {
  return XdgFolder("XDG_STATE_HOME", ".local/state");
}

}  // namespace singrove
