#include "platform/files/LongPaths.h"

namespace singrove {

// A POSIX system takes a path of any length that PATH_MAX holds, as it is.
std::filesystem::path SystemPath(const std::filesystem::path& path) {
  return path;
}

}  // namespace singrove
