/*
 * Sets up a libcurl easy handle for one attempt of a request and handles libcurl's callbacks for
 * it. OnConnected marks the connection ready, OnHeader builds the head while keeping only the last
 * response, and OnBody either pauses for the pass budget or rate gate or hands the piece to
 * TakeBody, which enforces the body limit and writes to the sink or the in-memory body. A callback
 * that fails records the end through Fail in decided and returns 0, so libcurl stops, and
 * OutcomeOf later prefers decided over libcurl's code. ForgetResponse clears an attempt's answer
 * before another one, while NoteProgress and IdleTooLong are polled by the loop outside the
 * callbacks.
 */
#include "platform/net/Job.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string_view>

#include "platform/net/HeaderNames.h"
#include "platform/net/ResponseRules.h"

namespace singrove::net {
namespace {

// The longest limit handed to libcurl, in milliseconds: a long of 32 bits holds it.
constexpr std::int64_t kMostLimitMs = std::numeric_limits<std::int32_t>::max();

// A negative limit becomes 0 and a larger one is cut, so 3,000,000,000 ms becomes 2,147,483,647.
long CappedMs(std::chrono::milliseconds limit) {
  return static_cast<long>(std::clamp<std::int64_t>(limit.count(), 0, kMostLimitMs));
}

// Strips every trailing CR and LF, so "Location: x\r\n" becomes "Location: x" and a blank "\r\n"
// becomes empty, which TakeHeaderLine reads as the end of a head.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool Job::Configure() {
  easy.reset(curl_easy_init());
  if (!easy) return false;
  CURL* handle = easy.get();

  curl_slist* list = nullptr;
  bool listComplete = true;
  const auto add = [&list, &listComplete](const std::string& line) {
    // curl_slist_append returns null on failure and leaves the old list as it was, so keeping list
    // unchanged lets headerList still own and free what was built.
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) listComplete = false;
    else list = grown;
  };
  for (const std::string& line : request.headerLines) add(line);
  if (AsksForRange()) {
    // With 4096 bytes held this sends "Range: bytes=4096-", and If-Range ties the request to the
    // held copy's validator.
    add("Range: bytes=" + std::to_string(request.heldBytes) + "-");
    if (!request.validator.empty()) add("If-Range: " + request.validator);
  }
  // The list is handed to headerList before the failure check, so it is freed on both paths; it
  // must stay alive while the easy handle uses it.
  headerList.reset(list);
  if (!listComplete) return false;

  bool ok = true;
  // Once an option is refused, ok stays false and the && stops any further setopt call.
  const auto set = [&ok, handle](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK;
  };
  const TransferLimits& limits = request.limits;
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);  // the body as it came
  set(CURLOPT_BUFFERSIZE, request.receiveBufferBytes);
  set(CURLOPT_ERRORBUFFER, error);
  set(CURLOPT_PRIVATE, static_cast<void*>(this));
  set(CURLOPT_FOLLOWLOCATION, limits.followRedirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, limits.maxRedirects);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, CappedMs(limits.connect));
  // Both the rate and the window must be positive; otherwise both options are 0, which turns
  // libcurl's check off. The window's count goes over as seconds, at most 2,147,483.
  const bool lowSpeed = limits.lowSpeedBytesPerSecond > 0 && limits.lowSpeedWindow.count() > 0;
  set(CURLOPT_LOW_SPEED_LIMIT, lowSpeed ? limits.lowSpeedBytesPerSecond : 0L);
  set(CURLOPT_LOW_SPEED_TIME,
      lowSpeed ? static_cast<long>(std::min<std::int64_t>(limits.lowSpeedWindow.count(),
                                                          kMostLimitMs / 1000))
               : 0L);
  set(CURLOPT_HTTPHEADER, headerList.get());
  set(CURLOPT_HEADERFUNCTION, &Job::OnHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(CURLOPT_WRITEFUNCTION, &Job::OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  set(CURLOPT_PREREQFUNCTION, &Job::OnConnected);
  set(CURLOPT_PREREQDATA, static_cast<void*>(this));
  if (request.proxy) set(CURLOPT_PROXY, request.proxy->c_str());  // "" keeps the environment's out
  // anyScheme lets libcurl choose among the schemes the server offers; otherwise only Basic is
  // used.
  if (const auto& server = request.serverCredentials) {
    set(CURLOPT_HTTPAUTH, server->anyScheme ? CURLAUTH_ANY : CURLAUTH_BASIC);
    set(CURLOPT_USERNAME, server->user.c_str());
    set(CURLOPT_PASSWORD, server->password.c_str());
  }
  if (const auto& proxy = request.proxyCredentials) {
    set(CURLOPT_PROXYAUTH, proxy->anyScheme ? CURLAUTH_ANY : CURLAUTH_BASIC);
    set(CURLOPT_PROXYUSERNAME, proxy->user.c_str());
    set(CURLOPT_PROXYPASSWORD, proxy->password.c_str());
  }
  set(CURLOPT_SSL_VERIFYPEER, request.verifyPeer ? 1L : 0L);
  set(CURLOPT_SSL_VERIFYHOST, request.verifyHost ? 2L : 0L);

  // libcurl keeps its own rules for GET, POST and HEAD (a POST answered by 303 goes on as a GET);
  // any other method, or a body with another method, is named as it is.
  const std::string& method = request.method;
  // A body goes through POSTFIELDS with its exact size, so bytes after a zero are still sent;
  // libcurl reads it from request.body, which lives as long as the job.
  if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (request.sendBody || !request.body.empty()) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.c_str());
    // Names a method such as PUT while keeping the POST-style body upload.
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  return ok;
}

// decided is cleared too, so a failure noted in one attempt does not end the next; rangeDropped is
// not touched, so dropping the Range holds across attempts.
void Job::ForgetResponse() {
  progress = TransferProgress{};
  head = ResponseHead{};
  hasLocation = bodyBegun = bodyStarted = connected = startOver = false;
  announcedLength.reset();
  body.clear();
  uploaded = 0;
  decided.reset();
  lastActivity = Clock::now();
}

bool Job::RequestWentOut() const {
  if (!easy) return false;
  long requestSize = 0;
  curl_off_t sent = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_REQUEST_SIZE, &requestSize);
  curl_easy_getinfo(easy.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
  const std::size_t bodySize = request.method == "HEAD" ? 0 : request.body.size();
  // A request size above 0 shows the head went out, and the upload count shows the body: with a
  // 1000-byte body and 600 sent this is false.
  return requestSize > 0 && sent >= static_cast<curl_off_t>(bodySize);
}

void Job::NoteProgress(Clock::time_point now) {
  // Nothing to note before the connection stands or after the whole request went out.
  if (progress.requestSent || !connected) return;
  curl_off_t sent = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
  // A moving upload counter counts as activity, so a slow but steady upload is not idle.
  if (sent != uploaded) {
    uploaded = sent;
    lastActivity = now;
  }
  if (RequestWentOut()) {
    progress.requestSent = true;
    if (progress.phase == TransferPhase::kSending) progress.phase = TransferPhase::kWaiting;
  }
}

std::chrono::milliseconds Job::IdleLimit() const {
  // sendIdle applies until the whole request went out, receiveIdle after that.
  return progress.requestSent ? request.limits.receiveIdle : request.limits.sendIdle;
}

bool Job::IdleTooLong(Clock::time_point now) const {
  // Before the connection stands and before anything is sent, only libcurl's connect limit
  // applies.
  if (!progress.requestSent && !connected) return false;
  const std::chrono::milliseconds limit = IdleLimit();
  // A limit of 0 turns the check off; with receiveIdle at 30 s and the last activity 31 s ago this
  // is true.
  return limit.count() > 0 && now - lastActivity > limit;
}

int Job::OnConnected(void* self, char*, char*, int, int) {
  auto& job = *static_cast<Job*>(self);
  job.connected = true;
  job.lastActivity = Clock::now();
  // The phase moves only from kConnecting, so a later call cannot set it back.
  if (job.progress.phase == TransferPhase::kConnecting) job.progress.phase = TransferPhase::kSending;
  return CURL_PREREQFUNC_OK;
}

Job* Job::Heard(void* self) {
  auto& job = *static_cast<Job*>(self);
  job.lastActivity = Clock::now();
  // Any answer from the peer shows the request was taken, so the receive limit applies from here.
  job.progress.requestSent = true;
  return job.decided ? nullptr : &job;
}

std::size_t Job::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  Job* job = Heard(self);
  const std::size_t length = size * count;
  // Returning 0 instead of length makes libcurl stop with a write error.
  if (job == nullptr) return 0;
  try {
    return job->TakeHeaderLine(WithoutLineEnd(std::string_view(data, length))) ? length : 0;
  } catch (const std::bad_alloc&) {
    // Running out of memory while keeping the head is reported as too big.
    job->Fail(TransferOutcome::kTooBig);
    return 0;
  }
}

bool Job::TakeHeaderLine(std::string_view line) {
  const bool statusLine = line.starts_with("HTTP/");
  // Trailer lines after a chunked body belong to no head.
  if (bodyStarted && !statusLine) return true;
  // With "100 Continue" then "200 OK", the second status line clears what the first left.
  if (statusLine) {
    // A new response begins (after an interim one or a redirection): only the last one counts.
    head = ResponseHead{StatusCodeOf(line), std::string(line), {}};
    hasLocation = bodyBegun = bodyStarted = false;
    announcedLength.reset();
    body.clear();
    progress.headComplete = false;
    progress.received = 0;
    progress.announced.reset();
    progress.offset = 0;
    progress.phase = TransferPhase::kWaiting;
    return true;
  }
  if (line.empty()) return EndOfHead();
  // A response that announces two different lengths has no length to trust.
  if (request.refuseDisputedLength && !AgreesOnLength(line, announcedLength)) {
    Fail(TransferOutcome::kFailed);
    return false;
  }
  // Compares the first nine letters, the length of "location:", without case; shorter lines just
  // differ.
  if (SameHeaderName(line.substr(0, 9), "location:")) hasLocation = true;
  // The line end stripped earlier is put back as CRLF.
  head.headerLines.append(line).append("\r\n");
  return true;
}

bool Job::EndOfHead() {
  const int code = head.status;
  const bool interim = code >= 100 && code < 200;
  const bool redirectionFollowed =
      request.limits.followRedirects && code >= 300 && code < 400 && hasLocation;
  // An interim or a followed redirection head leaves headComplete false, ready for the next head.
  if (interim || redirectionFollowed) return true;
  progress.headComplete = true;
  progress.phase = TransferPhase::kReceiving;
  curl_off_t announced = -1;
  // libcurl gives -1 when no length is known, which leaves announced empty.
  curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced >= 0) progress.announced = static_cast<std::uint64_t>(announced);
  if (AsksForRange()) {
    // A 200 simply starts over; a 416, or a 206 that is not the rest of what is held, is asked
    // again for the whole body.
    const ResumeAnswer answer = JudgeResume(head, request.heldBytes, request.validator);
    if (answer == ResumeAnswer::kAskWhole) {
      startOver = true;
      // Returning false stops this attempt with decided still empty; startOver is what marks it
      // for another try.
      return false;
    }
    // Only an appended answer moves the offset; a 200 keeps 0 and the body starts over.
    if (answer == ResumeAnswer::kAppend) progress.offset = request.heldBytes;
  }
  return true;
}

bool Job::BeginBody() {
  bodyBegun = true;
  if (!request.sink) {
    body.clear();
    return true;
  }
  // The sink learns where the body starts, 0 or heldBytes.
  return AskSink([this] { return request.sink->Begin(progress.offset); });
}

template <class Call>
bool Job::AskSink(Call call) {
  bool agreed = false;
  try {
    agreed = call();
  } catch (...) {
    agreed = false;
  }
  if (!agreed) Fail(TransferOutcome::kSinkRefused);
  return agreed;
}

std::size_t Job::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* waiting = static_cast<Job*>(self);
  const std::size_t length = size * count;
  // A pass of the loop that has read for its whole budget leaves the rest for the next pass, so
  // that the window gets its events, and a session at its rate cap waits for its gate; libcurl
  // hands this piece over again once resumed.
  const Clock::time_point now = Clock::now();
  // The pause is skipped once an end is decided, so the transfer reaches Heard and stops; the gate
  // is only asked when the pass has not ended.
  if (!waiting->decided && ((waiting->passEnds && now > *waiting->passEnds) ||
                            (waiting->gate && !waiting->gate->Take(length, now)))) {
    waiting->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  Job* job = Heard(self);
  if (job == nullptr) return 0;
  return job->TakeBody(reinterpret_cast<const unsigned char*>(data), length) ? length : 0;
}

bool Job::TakeBody(const unsigned char* data, std::size_t size) {
  // Marks the head complete when a body piece comes before EndOfHead did.
  if (!progress.headComplete) {
    progress.headComplete = true;
    progress.phase = TransferPhase::kReceiving;
  }
  if (!bodyBegun && !BeginBody()) return false;
  const std::uint64_t limit = request.limits.bodyLimit;
  if (!bodyStarted) {
    bodyStarted = true;
    // Checked once, at the first piece: with a 1 MB limit, a Content-Length of 5 MB fails before
    // any byte is kept; a limit of 0 means none.
    if (limit > 0 && progress.announced && *progress.announced > limit) {
      Fail(TransferOutcome::kTooBig);
      return false;
    }
  }
  // With 900 KB received and a 200 KB piece, a 1 MB limit fails the transfer.
  if (limit > 0 && progress.received + size > limit) {
    Fail(TransferOutcome::kTooBig);
    return false;
  }
  if (request.sink) {
    if (!AskSink([&] { return request.sink->Write(data, size); })) return false;
  } else {
    try {
      // Reserves once, for an empty body; an announced size too big to hold throws bad_alloc or
      // length_error, both reported as too big.
      if (body.empty() && progress.announced) body.reserve(*progress.announced);
      body.insert(body.end(), data, data + size);
    } catch (const std::bad_alloc&) {
      Fail(TransferOutcome::kTooBig);
      return false;
    } catch (const std::length_error&) {
      Fail(TransferOutcome::kTooBig);
      return false;
    }
  }
  // Counts only bytes that were kept.
  progress.received += size;
  return true;
}

TransferOutcome OutcomeOf(CURLcode code, const Job& job) {
  // The end a callback decided wins over libcurl's generic write error.
  if (job.decided) return *job.decided;
  switch (code) {
    case CURLE_OK:
      return TransferOutcome::kDone;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransferOutcome::kBadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransferOutcome::kCouldNotResolve;
    case CURLE_COULDNT_CONNECT:
      return TransferOutcome::kRefused;
    case CURLE_OPERATION_TIMEDOUT:
      // With no overall limit set, libcurl times out a standing connection only for low speed.
      return job.connected && job.request.limits.lowSpeedBytesPerSecond > 0
                 ? TransferOutcome::kStalled
                 : TransferOutcome::kTimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return TransferOutcome::kCutShort;
    case CURLE_FILESIZE_EXCEEDED:
      return TransferOutcome::kTooBig;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return TransferOutcome::kTls;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferOutcome::kCancelled;
    // This includes the write error from a callback that returned 0 without deciding, such as the
    // start-over case.
    default:
      return TransferOutcome::kFailed;
  }
}

}  // namespace singrove::net
