#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace singrove::test {

// A folder of the test's own with an empty "Desktop" in it, which the program takes for the
// user's desktop while the object lives: on Linux the folder is $HOME, on Windows the user's shell
// folders name "Desktop" as the desktop. The object puts back what it changed and removes the
// folder with everything in it when it goes.
class TestHome {
 public:
  TestHome();
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  // The folder; empty when it could not be made.
  const std::filesystem::path& Path() const { return path_; }
  // Names the folder `name` (UTF-8) inside the home as the desktop instead, as the user's own
  // settings do: the XDG user-dirs file on Linux, the user's shell folders on Windows. False
  // when it cannot.
  bool PointDesktopAt(std::string_view name);

 private:
  std::filesystem::path path_;
  std::optional<std::string> savedHome_, savedConfigHome_;  // Linux: the variables it set
  std::optional<std::wstring> savedDesktop_;                // Windows: the user's desktop before
};

}  // namespace singrove::test
