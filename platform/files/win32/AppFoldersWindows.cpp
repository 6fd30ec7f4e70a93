// The roaming and local application-data folders: %APPDATA% and %LOCALAPPDATA% as the user's
// environment names them, else the system's known folders.
#include <string>

#include "platform/files/AppFolders.h"
#include "platform/files/win32/KnownFolder.h"

namespace singrove {
namespace {

std::filesystem::path EnvironmentFolder(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  std::filesystem::path folder(value);
  return folder.is_absolute() ? folder : std::filesystem::path();
}

std::filesystem::path SingroveIn(const wchar_t* variable, REFKNOWNFOLDERID known) {
  std::filesystem::path base = EnvironmentFolder(variable);
  if (base.empty()) base = win32::KnownFolder(known);
  return base.empty() ? base : base / L"Singrove";
}

}  // namespace

std::filesystem::path ConfigurationFolder() {
  return SingroveIn(L"APPDATA", FOLDERID_RoamingAppData);
}

std::filesystem::path StateFolder() {
  return SingroveIn(L"LOCALAPPDATA", FOLDERID_LocalAppData);
}

}  // namespace singrove
