/*
 * Routes each piece of a response body either to the transfer's sink or into a vector in memory,
 * within the body limit. Every refusal records through Refuse the outcome the transfer ends with.
 * RangeLines builds the header lines that ask to resume after the held bytes. ResumedOffset turns
 * JudgeResume's verdict on the final head into the offset where the new body starts.
 */
#include "platform/net/BodyDelivery.h"

#include <new>
#include <stdexcept>

#include "platform/net/ResponseRules.h"

namespace singrove::net {

template <class Call>
bool BodyDelivery::AskSink(Call call) {
  bool agreed = false;
  try {
    agreed = call();
  } catch (...) {
    agreed = false;
  }
  return agreed || Refuse(TransferOutcome::kSinkRefused);
}

bool BodyDelivery::Begin(std::uint64_t offset) {
  begun_ = true;
  if (!sink_) {
    memory_.clear();
    return true;
  }
  return AskSink([&] { return sink_->Begin(offset); });
}

bool BodyDelivery::Take(const unsigned char* data, std::size_t size, std::uint64_t received,
                        std::optional<std::uint64_t> announced) {
  if (!started_) {
    started_ = true;
    // The announced length is checked once, before the first piece, and a limit of 0 means none.
    // With a limit of 1000 and an announced 2000, the body is refused before any byte is kept.
    if (limit_ > 0 && announced && *announced > limit_) return Refuse(TransferOutcome::kTooBig);
  }
  // With 900 bytes received and a piece of 200 under a limit of 1000, the whole piece is refused.
  if (limit_ > 0 && received + size > limit_) return Refuse(TransferOutcome::kTooBig);
  if (sink_) return AskSink([&] { return sink_->Write(data, size); });
  return Keep(data, size, announced);
}

bool BodyDelivery::Keep(const unsigned char* data, std::size_t size,
                        std::optional<std::uint64_t> announced) {
  try {
    // Reserves once, from the announced length, on the first piece. A failed allocation or a size
    // past the vector's maximum becomes kTooBig.
    if (memory_.empty() && announced && *announced <= memory_.max_size())
      memory_.reserve(static_cast<std::size_t>(*announced));
    memory_.insert(memory_.end(), data, data + size);
  } catch (const std::bad_alloc&) {
    return Refuse(TransferOutcome::kTooBig);
  } catch (const std::length_error&) {
    return Refuse(TransferOutcome::kTooBig);
  }
  return true;
}

void BodyDelivery::Forget() {
  begun_ = started_ = false;
  memory_.clear();
}

void BodyDelivery::End(const TransferResult& result) {
  if (!sink_) return;
  try {
    sink_->End(result);
  } catch (...) {
  }
}

std::vector<std::string> RangeLines(const TransferRequest& request) {
  std::vector<std::string> lines{"Range: bytes=" + std::to_string(request.heldBytes) + "-"};
  if (!request.validator.empty()) lines.push_back("If-Range: " + request.validator);
  return lines;
}

std::optional<std::uint64_t> ResumedOffset(const ResponseHead& head,
                                           const TransferRequest& request) {
  // kAppend continues after heldBytes, kStartOver keeps the new body from 0, and kAskWhole yields
  // nothing so that the caller asks again without a Range.
  switch (JudgeResume(head, request.heldBytes, request.validator)) {
    case ResumeAnswer::kAppend:
      return request.heldBytes;
    case ResumeAnswer::kStartOver:
      return 0;
    case ResumeAnswer::kAskWhole:
      break;
  }
  return std::nullopt;
}

}  // namespace singrove::net
