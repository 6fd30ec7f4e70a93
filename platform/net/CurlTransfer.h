#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/net/CurlHandles.h"
#include "platform/net/RateGate.h"
#include "platform/net/TransferState.h"

namespace singrove::net {

// A transfer's easy handle and what libcurl's callbacks reach: they read the head and hand the
// body to the transfer's state. Its callbacks never let an exception reach libcurl: a failure is
// decided in the state and stops the transfer.
class CurlTransfer : public SystemTransfer {
 public:
  using Clock = std::chrono::steady_clock;

  // passEnds: when the loop's current pass should stop reading; gate: the session's rate cap.
  CurlTransfer(TransferState& state, const Clock::time_point& passEnds, RateGate& gate)
      : state_(state), passEnds_(passEnds), gate_(gate) {}

  // Sets up a new easy handle for the next attempt; false when libcurl refuses an option.
  bool Configure();
  CURL* Easy() const { return easy_.get(); }
  TransferState& State() const { return state_; }
  // Notes connection and upload progress that libcurl reports outside the callbacks.
  void NoteProgress(Clock::time_point now);
  // True when the whole request, body included, went out.
  bool RequestWentOut() const;
  // The connections this attempt opened.
  long ConnectionsOpened() const;
  // True when this attempt's answer refused the held bytes: it is made again for the whole body.
  bool MustStartOver() const { return startOver_; }
  // Forgets the attempt that is made again for the whole body, without a Range.
  void StartOver();
  // Lets a transfer that stopped reading for the pass or the rate cap read again, once the gate
  // is open; true while it stays held back.
  bool Resume(Clock::time_point now);
  // What libcurl's code means in the program's own terms; an end decided in the state comes first.
  TransferOutcome OutcomeOf(CURLcode code) const;
  const char* ErrorText() const { return error_; }
  // The easy handle goes; the connection it used stays with the multi handle.
  void Release();

  bool attached = false;  // in the multi handle

 private:
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static int OnConnected(void* self, char*, char*, int, int);
  // Notes that the peer was heard from; false when the transfer is already ending.
  bool Heard();
  bool AsksForRange() const { return state_.request.heldBytes > 0 && !rangeDropped_; }
  bool TakeHeaderLine(std::string_view line);
  bool EndOfHead();
  bool TakeBody(const unsigned char* data, std::size_t size);

  TransferState& state_;
  const Clock::time_point& passEnds_;
  RateGate& gate_;
  CurlList headerList_;  // declared before the easy handle, which refers to it, so it goes after
  CurlEasy easy_;
  char error_[CURL_ERROR_SIZE] = {};
  bool paused_ = false;        // stopped reading for the pass's budget or the rate cap
  bool rangeDropped_ = false;  // the held bytes were refused: ask for the whole body
  bool startOver_ = false;     // this attempt's answer refused the resume: make it again
  bool hasLocation_ = false;
  std::optional<std::string> announcedLength_;  // the first Content-Length value, as written
  curl_off_t uploaded_ = 0;
};

}  // namespace singrove::net
