/*
 * Gives a test its own home folder on Windows by renaming the user's desktop in the registry. The
 * constructor creates a uniquely named temporary folder with a Desktop inside. It saves the
 * current "User Shell Folders" Desktop value and then points that value at the new Desktop.
 * PointDesktopAt repoints the value to a UTF-8-named folder under the home. The destructor writes
 * the saved value back, or deletes it when there was none, and removes the folder.
 */
#include <windows.h>

#include <random>
#include <string>
#include <system_error>

#include "tests/support/TestHome.h"
#include "tests/support/Utf8Path.h"

namespace singrove::test {
namespace {

// The user's own naming of the desktop, which the system's known-folder lookup reads (Wine does
// not have SHSetKnownFolderPath).
constexpr const wchar_t* kUserShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const wchar_t* kDesktopValue = L"Desktop";

// The desktop as the user names it; nullopt when the user names none.
std::optional<std::wstring> NamedDesktop() {
  wchar_t value[MAX_PATH * 2] = {};
  // The size is in bytes and leaves the last wchar_t out, so the zero-filled array always keeps a
  // terminator. RRF_NOEXPAND returns REG_EXPAND_SZ text unexpanded, so restoring it later writes
  // back the same text.
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, kUserShellFolders, kDesktopValue,
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

bool NameDesktop(const std::optional<std::wstring>& folder) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LSTATUS status = ERROR_SUCCESS;
  if (folder) {
    status = RegSetValueExW(key, kDesktopValue, 0, REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE*>(folder->c_str()),
                            static_cast<DWORD>((folder->size() + 1) * sizeof(wchar_t)));
  } else {
    // A failed deletion is not reported; `status` stays ERROR_SUCCESS.
    RegDeleteValueW(key, kDesktopValue);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

TestHome::TestHome() {
  std::random_device random;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  // Each candidate combines the process id with a random number. create_directory returns false
  // for a name that already exists, so a taken name leads to another attempt, up to 100 of them.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        temporary / ("singrove-app-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
  }
  if (path_.empty()) return;
  std::filesystem::create_directory(path_ / "Desktop");
  // The user's value must be read before NameDesktop overwrites it, or the destructor would
  // restore the test's own path.
  savedDesktop_ = NamedDesktop();
  NameDesktop((path_ / "Desktop").wstring());
}

TestHome::~TestHome() {
  if (path_.empty()) return;
  NameDesktop(savedDesktop_);
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

bool TestHome::PointDesktopAt(std::string_view name) {
  return NameDesktop((path_ / Utf8Path(name)).wstring());
}

}  // namespace singrove::test
