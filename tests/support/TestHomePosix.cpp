/*
 * Gives a test its own home folder on POSIX systems and restores the environment afterwards. The
 * constructor creates a unique temporary folder containing an empty Desktop, saves HOME and
 * XDG_CONFIG_HOME, and then points HOME at the folder. PointDesktopAt later writes a user-dirs
 * file and points XDG_CONFIG_HOME at it. The destructor puts both variables back and deletes the
 * folder. When the folder cannot be made, `path_` stays empty and neither the constructor nor the
 * destructor touches the environment.
 */
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "tests/support/TestHome.h"

namespace singrove::test {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

TestHome::TestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "singrove-app-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX of the writable buffer in place, so on success `pattern`
  // holds the created folder's name.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  std::filesystem::create_directory(path_ / "Desktop");
  savedHome_ = Variable("HOME");
  savedConfigHome_ = Variable("XDG_CONFIG_HOME");
  ::setenv("HOME", path_.c_str(), 1);
}

TestHome::~TestHome() {
  if (path_.empty()) return;
  Restore("HOME", savedHome_);
  Restore("XDG_CONFIG_HOME", savedConfigHome_);
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

bool TestHome::PointDesktopAt(std::string_view name) {
  const std::filesystem::path config = path_ / "config";
  std::error_code error;
  std::filesystem::create_directories(config, error);
  // The value keeps a literal $HOME, which the user-dirs format reads relative to the HOME set
  // above.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/" << name << "\"\n";
  return ::setenv("XDG_CONFIG_HOME", config.c_str(), 1) == 0;
}

}  // namespace singrove::test
