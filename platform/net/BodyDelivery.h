#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Transfer.h"

namespace singrove::net {

// Where a transfer's body goes, on every backend: its sink, or memory (TransferResult::body),
// within the transfer's body limit. A refusal (the sink's, the limit's, no memory) names the
// outcome the transfer ends with.
class BodyDelivery {
 public:
  BodyDelivery(std::shared_ptr<BodySink> sink, std::uint64_t limit)
      : sink_(std::move(sink)), limit_(limit) {}

  // A body begins at offset (0: from its start); the body in memory starts empty. False when the
  // sink refuses.
  bool Begin(std::uint64_t offset);
  // True once the current body began.
  bool Begun() const { return begun_; }
  // Takes the next piece, after received bytes of the current body; announced is the length
  // its response announced. False when it is refused.
  bool Take(const unsigned char* data, std::size_t size, std::uint64_t received,
            std::optional<std::uint64_t> announced);
  // Forgets the current body: a new response takes its place.
  void Forget();
  // The body held in memory, handed over.
  std::vector<unsigned char> TakeMemory() { return std::move(memory_); }
  // Tells the sink that the transfer ended (exactly once, by the loop).
  void End(const TransferResult& result);
  // The outcome of the last refusal.
  TransferOutcome Refusal() const { return refusal_; }

 private:
  bool Refuse(TransferOutcome outcome) {
    refusal_ = outcome;
    return false;
  }
  // Runs a call of the sink; false when it refuses or throws.
  template <class Call>
  bool AskSink(Call call);
  bool Keep(const unsigned char* data, std::size_t size, std::optional<std::uint64_t> announced);

  std::shared_ptr<BodySink> sink_;
  std::uint64_t limit_ = 0;
  std::vector<unsigned char> memory_;
  bool begun_ = false;    // the receiver was told where the body begins
  bool started_ = false;  // a piece of the body came
  TransferOutcome refusal_ = TransferOutcome::kFailed;
};

// The header lines that ask for the rest of the request's held bytes: a Range, and an If-Range
// when the request knows a validator.
std::vector<std::string> RangeLines(const TransferRequest& request);

// What the final head of an answer to RangeLines makes of the held bytes: where its body begins
// (heldBytes when it continues them, 0 when it starts over), or nothing when the whole body must be
// asked for again without a Range.
std::optional<std::uint64_t> ResumedOffset(const ResponseHead& head,
                                           const TransferRequest& request);

}  // namespace singrove::net
