#include "archive/PartFile.h"

#include <vector>

namespace singrove::archive {

std::shared_ptr<PartFile> PartFile::Open(const std::filesystem::path& path) {
  std::shared_ptr<PartFile> part(new PartFile());
  if (!part->file_.Open(path)) return nullptr;
  const std::optional<std::uint64_t> size = part->file_.Size();
  if (!size) return nullptr;
  part->held_ = *size;
  return part;
}

PartFile::~PartFile() = default;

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
    // A file just made is empty already: emptying it again would cost the disk's journal a trip.
    failed_ = file_.Size() != std::uint64_t{0} && !file_.Truncate();
    return !failed_;
  }
  // A resumed body continues exactly where the file ends.
  if (offset != held_ || file_.Size() != held_) {
    return false;
  }
  failed_ = !DigestHeldBytes();
  return !failed_;
}

bool PartFile::DigestHeldBytes() {
  digest_ = std::make_unique<Sha256>();
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  for (std::uint64_t at = 0; at < held_;) {
    const std::optional<std::size_t> got = file_.ReadAt(at, buffer.data(), buffer.size());
    if (!got || *got == 0 || !digest_->Add(buffer.data(), *got)) return false;
    at += *got;
  }
  return true;
}

bool PartFile::Write(const unsigned char* data, std::size_t size) {
  if (discarding_) return true;
  if (failed_ || !digest_ || !file_.Append(data, size) || !digest_->Add(data, size)) {
    failed_ = true;
    return false;
  }
  held_ += size;
  unflushed_ += size;
  if (unflushed_ >= kFlushEvery && onUnflushed_) {
    unflushed_ = 0;
    onUnflushed_();
  }
  return true;
}

std::optional<std::string> PartFile::ReadHeld(std::uint64_t maxBytes) {
  const std::lock_guard lock(closing_);
  if (!file_.IsOpen() || failed_ || held_ > maxBytes) return std::nullopt;
  std::string bytes(held_, '\0');
  for (std::size_t at = 0; at < bytes.size();) {
    const std::optional<std::size_t> got =
        file_.ReadAt(at, reinterpret_cast<unsigned char*>(bytes.data() + at), bytes.size() - at);
    if (!got || *got == 0) return std::nullopt;
    at += *got;
  }
  if (!digest_) {  // nothing came in this attempt: the bytes as they lie
    digest_ = std::make_unique<Sha256>();
    failed_ = !digest_->Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  return bytes;
}

bool PartFile::Replace(std::string_view bytes) {
  const std::lock_guard lock(closing_);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  digest_ = std::make_unique<Sha256>();
  held_ = bytes.size();
  // Written over the download rather than after emptying it: until the file holds all of these
  // bytes it is never shorter than the download, so a run killed in between leaves nothing that
  // the next could take for the start of the audio and resume (its request for the rest starts
  // past the audio's end, which is refused, and it starts over).
  failed_ = failed_ || !file_.Overwrite(data, bytes.size()) || !digest_->Add(data, bytes.size());
  return !failed_;
}

void PartFile::FlushSoFar() {
  const std::lock_guard lock(closing_);
  if (file_.IsOpen()) file_.FlushToDisk();
}

void PartFile::StartWriteBack() {
  const std::lock_guard lock(closing_);
  file_.StartWriteBack();
}

std::string PartFile::Close(bool flushToDisk) {
  const std::lock_guard lock(closing_);
  if (!file_.IsOpen()) return {};
  // A file that was never written to in this attempt (nothing came) is digested as it lies.
  const bool digested = digest_ || DigestHeldBytes();
  const bool flushed = !failed_ && digested && (!flushToDisk || file_.FlushToDisk());
  const bool closed = file_.Close();
  if (!flushed || !closed) return {};
  return digest_->Finish();
}

}  // namespace singrove::archive
