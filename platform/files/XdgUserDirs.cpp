/*
 * Finds the user's named folders from the environment and the XDG user-dirs file. XdgUserDir picks
 * the config folder, takes the key's line, strips its quotes and expands a leading $HOME. IsFolder
 * then checks that the result exists.
 */
#include "platform/files/XdgUserDirs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace singrove {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string XdgUserDir(std::string_view key, const std::string& home) {
  std::string configHome = EnvironmentValue("XDG_CONFIG_HOME");
  // An unset or relative XDG_CONFIG_HOME is ignored, and ~/.config is used instead.
  if (configHome.empty() || configHome.front() != '/') {
    if (home.empty()) return {};
    configHome = home + "/.config";
  }
  std::ifstream file(configHome + "/user-dirs.dirs");
  const std::string prefix = std::string(key) + "=";
  std::string line;
  std::string value;
  // The value is overwritten on each match, so the last line for the key wins.
  while (std::getline(file, line)) {
    if (!line.starts_with(prefix)) continue;
    value = line.substr(prefix.size());
  }
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  value = value.substr(1, value.size() - 2);
  static constexpr std::string_view kHome = "$HOME";
  if (value.starts_with(kHome)) {
    if (home.empty()) return {};
    return home + value.substr(kHome.size());
  }
  // A value that is neither $HOME-based nor absolute, such as "\"Music\"", gives "".
  return value.starts_with('/') ? value : std::string();
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace singrove
