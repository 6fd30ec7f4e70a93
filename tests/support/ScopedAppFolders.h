#pragma once

#include <filesystem>

#include "platform/files/FileNames.h"
#include "tests/support/ScopedVariable.h"

namespace singrove::test {

// Points the program's configuration and state folders at folder/config and folder/state while
// the object lives (APPDATA and LOCALAPPDATA on Windows, XDG_CONFIG_HOME and XDG_STATE_HOME
// elsewhere), and puts back what they were.
class ScopedAppFolders {
 public:
  explicit ScopedAppFolders(const std::filesystem::path& folder)
      : config_(kConfigVariable, Utf8OfPath(folder / "config")),
        state_(kStateVariable, Utf8OfPath(folder / "state")) {}

 private:
#ifdef _WIN32
  static constexpr const char* kConfigVariable = "APPDATA";
  static constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
  static constexpr const char* kConfigVariable = "XDG_CONFIG_HOME";
  static constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif
  ScopedVariable config_;
  ScopedVariable state_;
};

}  // namespace singrove::test
