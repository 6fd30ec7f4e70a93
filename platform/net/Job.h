#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/CurlHandles.h"
#include "platform/net/RateGate.h"
#include "platform/net/Session.h"
#include "platform/net/Transfer.h"

namespace singrove::net {

// One transfer of a session with everything that libcurl's callbacks reach. Its callbacks never
// let an exception reach libcurl: a failure is noted in decided and stops the transfer.
struct Job {
  using Clock = std::chrono::steady_clock;

  Job(TransferId transferId, TransferRequest asked) : id(transferId), request(std::move(asked)) {}
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Sets up a new easy handle for the next attempt; false when libcurl refuses an option.
  bool Configure();
  // Forgets the response of an attempt that is about to be made again.
  void ForgetResponse();
  // Notes connection and upload progress that libcurl reports outside the callbacks.
  void NoteProgress(Clock::time_point now);
  // True when the request or the response has stood still for longer than its limit; the time
  // until the connection stands is left to libcurl's connect limit.
  bool IdleTooLong(Clock::time_point now) const;
  // The limit that applies to the current silence.
  std::chrono::milliseconds IdleLimit() const;
  // True when the whole request, body included, went out.
  bool RequestWentOut() const;
  // True while this attempt asks for the rest of a held body.
  bool AsksForRange() const { return request.heldBytes > 0 && !rangeDropped; }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static int OnConnected(void* self, char*, char*, int, int);

  const TransferId id;
  TransferRequest request;
  CurlList headerList;  // declared before the easy handle, which refers to it, so it goes after
  CurlEasy easy;
  char error[CURL_ERROR_SIZE] = {};
  bool attached = false;
  // When the loop's current pass should stop reading (set by the loop; null: no limit), and
  // whether this transfer stopped reading for it.
  const Clock::time_point* passEnds = nullptr;
  RateGate* gate = nullptr;  // the session's cap on the total rate
  bool paused = false;
  bool rangeDropped = false;  // the held bytes were refused: ask for the whole body
  bool startOver = false;     // this attempt's answer refused the resume: make it again

  TransferProgress progress;
  TransferProgress reported;  // what onProgress was last told
  ResponseHead head;
  bool hasLocation = false;
  bool bodyBegun = false;    // the body's receiver was told where it begins
  bool bodyStarted = false;  // a piece of the body came
  std::optional<std::string> announcedLength;  // the first Content-Length value, as written
  std::vector<unsigned char> body;

  bool connected = false;
  Clock::time_point lastActivity = Clock::now();
  curl_off_t uploaded = 0;

  std::optional<TransferOutcome> decided;  // an end the engine chose itself
  std::chrono::milliseconds decidedLimit{0};
  std::optional<TransferResult> result;    // set once it finished

 private:
  // Notes that the peer was heard from; the job, or null when it is already ending.
  static Job* Heard(void* self);
  // Runs a call of the sink; false, failing the transfer, when it refuses or throws.
  template <class Call>
  bool AskSink(Call call);
  bool TakeHeaderLine(std::string_view line);
  bool EndOfHead();
  bool BeginBody();
  bool TakeBody(const unsigned char* data, std::size_t size);
  void Fail(TransferOutcome outcome) {
    if (!decided) decided = outcome;
  }
};

// What a finished transfer's libcurl code means in the program's own terms. The one place where
// libcurl's codes are read; an end the engine chose itself (job.decided) comes first.
TransferOutcome OutcomeOf(CURLcode code, const Job& job);

}  // namespace singrove::net
