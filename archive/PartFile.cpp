#include "archive/PartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace singrove::archive {
namespace {

bool WriteAll(int descriptor, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::shared_ptr<PartFile> PartFile::Open(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  return std::shared_ptr<PartFile>(
      new PartFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

PartFile::~PartFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void PartFile::Attach(const net::Session* session, net::TransferId id) {
  session_ = session;
  id_ = id;
}

bool PartFile::Begin(std::uint64_t offset) {
  const int status = session_ ? session_->Head(id_).status : 200;
  discarding_ = status < 200 || status > 299;
  if (discarding_ || failed_) return !failed_;
  if (offset == 0) {
    digest_ = std::make_unique<Sha256>();
    held_ = 0;
    failed_ = ::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0;
    return !failed_;
  }
  // A resumed body continues exactly where the file ends.
  if (offset != held_ || ::lseek(descriptor_, 0, SEEK_END) != static_cast<off_t>(held_)) {
    return false;
  }
  failed_ = !DigestHeldBytes();
  return !failed_;
}

bool PartFile::DigestHeldBytes() {
  digest_ = std::make_unique<Sha256>();
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  for (std::uint64_t at = 0; at < held_;) {
    const ssize_t got = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !digest_->Add(buffer.data(), static_cast<std::size_t>(got))) return false;
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool PartFile::Write(const unsigned char* data, std::size_t size) {
  if (discarding_) return true;
  if (failed_ || !digest_ || !WriteAll(descriptor_, data, size) || !digest_->Add(data, size)) {
    failed_ = true;
    return false;
  }
  held_ += size;
  return true;
}

std::string PartFile::Close() {
  if (descriptor_ < 0) return {};
  // A file that was never written to in this attempt (nothing came) is digested as it lies.
  const bool digested = digest_ || DigestHeldBytes();
  const bool flushed = !failed_ && digested && ::fdatasync(descriptor_) == 0;
  const bool closed = ::close(descriptor_) == 0;
  descriptor_ = -1;
  if (!flushed || !closed) return {};
  return digest_->Finish();
}

}  // namespace singrove::archive
