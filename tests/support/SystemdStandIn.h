#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/CliRun.h"
#include "tests/support/ScopedVariable.h"

namespace singrove::test {

// Stand-ins for systemctl and loginctl first on PATH, which record how they were called (one line
// of arguments a call), and a configuration home of their own, while the object lives. systemctl
// answers as a user manager that is there until StopManager; loginctl answers "Linger=$LINGER".
class SystemdStandIn {
 public:
  SystemdStandIn() {
    std::filesystem::create_directories(Bin());
    WriteProgram("systemctl", "echo \"$*\" >> '" + Log().string() +
                                  "'\n"
                                  "if [ -e '" +
                                  (folder_.Path() / "no-manager").string() +
                                  "' ]; then\n"
                                  "  echo 'Failed to connect to bus: No medium found' >&2; exit 1\n"
                                  "fi\n");
    WriteProgram("loginctl", "echo \"$*\" >> '" + Log().string() + "'\necho Linger=$LINGER\n");
  }

  const std::filesystem::path& Folder() const { return folder_.Path(); }
  std::filesystem::path Bin() const { return folder_.Path() / "bin"; }
  // The calls of both programs so far.
  std::filesystem::path Log() const { return folder_.Path() / "calls.txt"; }
  // $XDG_CONFIG_HOME/systemd/user.
  std::filesystem::path Units() const { return folder_.Path() / "config" / "systemd" / "user"; }
  // From now on systemctl answers as where no user manager runs.
  void StopManager() const { std::ofstream(folder_.Path() / "no-manager"); }

 private:
  void WriteProgram(const std::string& name, const std::string& body) const {
    std::ofstream(Bin() / name) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(Bin() / name, std::filesystem::perms::owner_all);
  }

  TemporaryFolder folder_;
  ScopedVariable path_{"PATH", Bin().string() + ":/usr/bin:/bin"};
  ScopedVariable config_{"XDG_CONFIG_HOME", (folder_.Path() / "config").string()};
};

}  // namespace singrove::test
