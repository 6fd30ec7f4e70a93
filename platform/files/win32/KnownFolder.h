#pragma once

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

namespace singrove::win32 {

// The system's known folder of that id; empty when the system names none or it does not exist.
inline std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR found = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &found)) && found != nullptr) folder = found;
  CoTaskMemFree(found);
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return {};
  return folder;
}

}  // namespace singrove::win32
