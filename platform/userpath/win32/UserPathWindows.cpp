// The user's PATH as Windows keeps it: the value Path of HKCU\Environment, which the system joins
// to the machine's PATH for every process it starts. Read and written whole here, so that a PATH of
// any length comes back as it was but for the one entry.
#include <windows.h>

#include <optional>

#include "platform/userpath/PathList.h"
#include "platform/userpath/UserPath.h"

namespace singrove::userpath {
namespace {

constexpr const wchar_t* kEnvironmentKey = L"Environment";
constexpr const wchar_t* kPathValue = L"Path";

// An open registry key, closed when it goes.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

struct PathValue {
  std::wstring list;
  DWORD type = REG_EXPAND_SZ;  // what a PATH that did not exist is made as
};

std::string SystemMessage(LSTATUS status) {
  return "error " + std::to_string(status);
}

// The value as it is stored (its %VARIABLES% unexpanded); nothing when it cannot be read.
std::optional<PathValue> ReadPath(HKEY key, std::string& detail) {
  PathValue value;
  DWORD bytes = 0;
  LSTATUS status = RegQueryValueExW(key, kPathValue, nullptr, &value.type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return PathValue{};
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 3; ++attempt) {
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
      detail = "the user's PATH is not text";
      return std::nullopt;
    }
    std::wstring units(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(units.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, kPathValue, nullptr, &value.type,
                              reinterpret_cast<BYTE*>(units.data()), &size);
    if (status == ERROR_MORE_DATA) {
      bytes = size;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    units.resize(size / sizeof(wchar_t));
    while (!units.empty() && units.back() == L'\0') units.pop_back();
    value.list = std::move(units);
    return value;
  }
  detail = "the user's PATH could not be read: " + SystemMessage(status);
  return std::nullopt;
}

bool WritePath(HKEY key, const PathValue& value, std::string& detail) {
  const LSTATUS status =
      value.list.empty()
          ? RegDeleteValueW(key, kPathValue)
          : RegSetValueExW(key, kPathValue, 0, value.type,
                           reinterpret_cast<const BYTE*>(value.list.c_str()),
                           static_cast<DWORD>((value.list.size() + 1) * sizeof(wchar_t)));
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
  detail = "the user's PATH could not be written: " + SystemMessage(status);
  return false;
}

// Tells the running programs (Explorer above all, which starts the new consoles) to read the
// environment again. A program that does not answer within seconds is not waited for.
void AnnounceEnvironmentChange() {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, &answer);
}

template <typename Edit>
UserPathResult ChangeUserPath(Edit edit) {
  RegistryKey key;
  const LSTATUS opened =
      RegCreateKeyExW(HKEY_CURRENT_USER, kEnvironmentKey, 0, nullptr, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Out(), nullptr);
  if (opened != ERROR_SUCCESS) {
    return {false, "the user's environment could not be opened: " + SystemMessage(opened)};
  }
  UserPathResult result;
  std::optional<PathValue> value = ReadPath(key.Get(), result.detail);
  if (!value) return result;
  std::wstring changed = edit(value->list);
  if (changed == value->list) return {true, {}};
  value->list = std::move(changed);
  if (!WritePath(key.Get(), *value, result.detail)) return result;
  AnnounceEnvironmentChange();
  return {true, {}};
}

}  // namespace

UserPathResult AddToUserPath(const std::filesystem::path& folder) {
  return ChangeUserPath(
      [&folder](std::wstring_view list) { return WithPathEntry(list, folder.native()); });
}

UserPathResult RemoveFromUserPath(const std::filesystem::path& folder) {
  return ChangeUserPath(
      [&folder](std::wstring_view list) { return WithoutPathEntry(list, folder.native()); });
}

}  // namespace singrove::userpath
