/*
 * Finds name in the running executable's folder, read from /proc/self/exe; if that link is
 * unreadable, the result is name alone.
 */
#include <system_error>

#include "tests/support/ChildProcess.h"

namespace singrove::test {

std::filesystem::path ProgramBesideThisOne(const std::string& name) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name;
}

}  // namespace singrove::test
