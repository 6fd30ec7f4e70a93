/*
 * Normalises folder paths and compares folders. SameFolder first asks the file system whether the
 * two paths are one folder, then compares resolved spellings, so folders not created yet can still
 * match.
 */
#include "platform/files/Folders.h"

#include <system_error>

#include "platform/files/NameRules.h"

namespace singrove {
namespace {

// The folder with its links resolved as far as it exists; the absolute folder when it cannot.
std::filesystem::path ResolvedFolder(const std::filesystem::path& dir) {
  const std::filesystem::path absolute = AbsoluteFolder(dir);
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute : AbsoluteFolder(resolved);
}

}  // namespace

std::filesystem::path AbsoluteFolder(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(dir, error);
  if (error) absolute = dir;
  absolute = absolute.lexically_normal();
  // "/a/b/" after normalising has no file name and becomes "/a/b". The root "/" has no relative
  // path and stays as it is.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // equivalent fails when either path is missing; the spelling comparison then decides.
  if (std::filesystem::equivalent(a, b, error) && !error) return true;
  return ComparablePath(ResolvedFolder(a)) == ComparablePath(ResolvedFolder(b));
}

}  // namespace singrove
