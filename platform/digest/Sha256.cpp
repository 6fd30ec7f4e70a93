/*
 * Backs Sha256 with OpenSSL's EVP interface: the constructor allocates and initialises a context,
 * Add feeds bytes in, and Finish writes the digest as lower-case hex. A single failed_ flag
 * records any failure and, once Finish has run, closes the digest, so later calls give false or
 * "".
 */
#include "platform/digest/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>

namespace singrove {

struct Sha256::Context {
  struct Release {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  // A null result from EVP_MD_CTX_new is caught by the constructor before any call uses the
  // handle.
  std::unique_ptr<EVP_MD_CTX, Release> handle{EVP_MD_CTX_new()};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  failed_ =
      !context_->handle || EVP_DigestInit_ex(context_->handle.get(), EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() = default;

bool Sha256::Add(const unsigned char* data, std::size_t size) {
  if (failed_) return false;
  failed_ = EVP_DigestUpdate(context_->handle.get(), data, size) != 1;
  return !failed_;
}

std::string Sha256::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (failed_ || EVP_DigestFinal_ex(context_->handle.get(), digest, &length) != 1) {
    failed_ = true;
    return {};
  }
  failed_ = true;  // a finished digest takes no more
  std::string hex;
  for (unsigned int k = 0; k < length; ++k) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(digest[k]));
    hex += pair;
  }
  return hex;
}

}  // namespace singrove
