#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/digest/Sha256.h"
#include "platform/files/DurableFile.h"
#include "platform/net/Session.h"

namespace singrove::archive {

// A download in progress: NAME.part in the archive folder, the body's sink. It keeps the bytes
// it holds when a transfer fails or is cancelled, so the next attempt asks for the rest, and it
// digests what it holds as it goes. The body of an answer that is not 2xx (an error page) never
// touches the file.
class PartFile final : public net::BodySink {
 public:
  // Opens (creates) the file; null when it cannot. Held() is then its size.
  static std::shared_ptr<PartFile> Open(const std::filesystem::path& path);
  ~PartFile() override;

  // The session and transfer whose head decides whether a body is kept.
  void Attach(const net::Session* session, net::TransferId id);

  bool Begin(std::uint64_t offset) override;
  bool Write(const unsigned char* data, std::size_t size) override;

  // The bytes the file holds.
  std::uint64_t Held() const { return held_; }
  // True when the last answer's body was not kept (its status was not 2xx).
  bool Discarded() const { return discarding_; }
  // The bytes the file holds, when they are at most maxBytes (digested unless already); nothing
  // when more or unreadable.
  std::optional<std::string> ReadHeld(std::uint64_t maxBytes);
  // Replaces the file's bytes with these, which its digest then is of; false on failure (then the
  // file holds no whole download).
  bool Replace(std::string_view bytes);
  // Flushes the file to the disk (unless told not to: its bytes are about to change) and closes
  // it; the SHA-256 of its bytes, "" on failure.
  std::string Close(bool flushToDisk = true);
  // Called (on the writing thread) each time another kFlushEvery bytes were written since the
  // last call, so that they can be flushed while the rest arrives.
  void OnUnflushed(std::function<void()> call) { onUnflushed_ = std::move(call); }
  // Flushes what was written so far to the disk; any thread, while the writes go on. Nothing once
  // closed.
  void FlushSoFar();
  // Starts writing the file's bytes to the disk without waiting (DurableFile::StartWriteBack).
  void StartWriteBack();

  static constexpr std::uint64_t kFlushEvery = std::uint64_t{32} << 20;

 private:
  PartFile() = default;
  bool DigestHeldBytes();

  DurableFile file_;
  std::mutex closing_;  // a flush from another thread and Close never overlap
  std::function<void()> onUnflushed_;
  std::uint64_t unflushed_ = 0;
  std::uint64_t held_ = 0;
  std::unique_ptr<Sha256> digest_;
  bool failed_ = false;
  bool discarding_ = false;
  const net::Session* session_ = nullptr;
  net::TransferId id_ = 0;
};

}  // namespace singrove::archive
