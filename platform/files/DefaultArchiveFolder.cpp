#include <string>
#include <system_error>

#include "platform/files/MusicFolder.h"

namespace singrove {

std::filesystem::path DefaultArchiveFolder(std::string_view uid) {
  std::filesystem::path base = MusicFolder();
  if (base.empty()) {
    // Not even a home folder: the folder the program runs in, as a whole path.
    std::error_code error;
    base = std::filesystem::current_path(error);
  }
  return base / std::filesystem::path(std::u8string(uid.begin(), uid.end()));
}

}  // namespace singrove
