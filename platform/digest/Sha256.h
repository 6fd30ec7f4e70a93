#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace singrove {

// A SHA-256 digest computed piece by piece (OpenSSL's libcrypto on Linux, the system's BCrypt on
// Windows).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds bytes; false when the digest cannot take them (then Finish gives "").
  bool Add(const unsigned char* data, std::size_t size);
  // The digest of everything added, 64 lower-case hex digits; "" after a failure. Ends the digest.
  std::string Finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  bool failed_ = false;
};

// The SHA-256 of a whole file in hex; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::filesystem::path& file);

}  // namespace singrove
