/*
 * Hashes a file through Sha256 in 1 MiB reads. It gives nothing when the file cannot be opened, a
 * read fails before the end, or the digest fails.
 */
#include <fstream>
#include <vector>

#include "platform/digest/Sha256.h"
#include "platform/files/LongPaths.h"

namespace singrove {

std::optional<std::string> FileSha256(const std::filesystem::path& file) {
  std::ifstream stream(SystemPath(file), std::ios::binary);
  if (!stream) return std::nullopt;
  Sha256 digest;
  std::vector<char> buffer(std::size_t{1} << 20);
  while (stream) {
    stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(stream.gcount());
    if (got > 0 && !digest.Add(reinterpret_cast<const unsigned char*>(buffer.data()), got)) {
      return std::nullopt;
    }
  }
  // The loop also stops on a read error; only a stream that reached end of file has hashed the
  // whole file.
  if (!stream.eof()) return std::nullopt;
  std::string hex = digest.Finish();
  if (hex.empty()) return std::nullopt;
  return hex;
}

}  // namespace singrove
