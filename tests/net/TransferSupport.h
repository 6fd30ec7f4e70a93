#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Session.h"

namespace singrove::test {

// A sink that keeps what it was given, starting from the bytes already held, and what it was told.
class RecordingSink final : public net::BodySink {
 public:
  explicit RecordingSink(std::string held = {}) : bytes(std::move(held)) {}
  bool Begin(std::uint64_t offset) override {
    begins.push_back(offset);
    if (offset == 0) bytes.clear();
    return offset == bytes.size();
  }
  bool Write(const unsigned char* data, std::size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  void End(const net::TransferResult& result) override { ends.push_back(result.outcome); }

  std::string bytes;
  std::vector<std::uint64_t> begins;
  std::vector<net::TransferOutcome> ends;
};

// Runs the session until the transfer has ended, and takes its result.
inline net::TransferResult RunToEnd(net::Session& session, net::TransferId id) {
  session.RunUntil([&] { return !session.Running(id); });
  std::optional<net::TransferResult> result = session.Take(id);
  EXPECT_TRUE(result.has_value());
  return result ? std::move(*result) : net::TransferResult{};
}

// Starts the request in the session and runs it to its end.
inline net::TransferResult Fetch(net::Session& session, net::TransferRequest request) {
  return RunToEnd(session, session.Start(std::move(request)));
}

}  // namespace singrove::test
