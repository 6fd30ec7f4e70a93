/*
 * Finds name plus ".exe" in the folder of the running executable, whose path GetModuleFileNameW
 * gives when passed no module handle.
 */
#include <windows.h>

#include "platform/files/FileNames.h"
#include "tests/support/ChildProcess.h"

namespace singrove::test {

std::filesystem::path ProgramBesideThisOne(const std::string& name) {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::filesystem::path(path).parent_path() / (PathOfUtf8(name).wstring() + L".exe");
}

}  // namespace singrove::test
