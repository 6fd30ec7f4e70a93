// SHA-256 on the system's cryptography (BCrypt, in bcrypt.dll).
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

#include "platform/digest/Sha256.h"

namespace singrove {
namespace {

// SHA-256 always yields 32 bytes, so the digest array is fixed and Finish writes 64 hex digits.
constexpr ULONG kDigestBytes = 32;
// The most bytes one BCryptHashData call is given.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

// NTSTATUS values of zero and above report success or information; negative values are errors.
bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

struct Sha256::Context {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // Destroys the hash before closing the provider it was created from. Either may be null when the
  // constructor stopped early.
  ~Context() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  failed_ =
      !Succeeded(
          BCryptOpenAlgorithmProvider(&context_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !Succeeded(BCryptCreateHash(context_->algorithm, &context_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() = default;

bool Sha256::Add(const unsigned char* data, std::size_t size) {
  while (!failed_ && size > 0) {
    // BCryptHashData takes its length as a ULONG, so a large input goes in pieces of at most 2^30
    // bytes; 3 GiB, for example, takes three calls. A failure ends the loop.
    const std::size_t piece = std::min(size, kLargestCall);
    failed_ = !Succeeded(
        BCryptHashData(context_->hash, const_cast<PUCHAR>(data), static_cast<ULONG>(piece), 0));
    data += piece;
    size -= piece;
  }
  return !failed_;
}

std::string Sha256::Finish() {
  unsigned char digest[kDigestBytes];
  if (failed_ || !Succeeded(BCryptFinishHash(context_->hash, digest, kDigestBytes, 0))) {
    failed_ = true;
    return {};
  }
  failed_ = true;  // a finished digest takes no more
  std::string hex;
  for (const unsigned char byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
    hex += pair;
  }
  return hex;
}

}  // namespace singrove
