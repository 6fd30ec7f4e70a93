/*
 * Drives one transfer on a libcurl easy handle. Configure builds the handle and its header list
 * from the TransferRequest. libcurl then calls OnConnected, OnHeader and OnBody, which move the
 * shared TransferState through its phases and pass body pieces to its BodyDelivery. Only the last
 * response's head counts, since each status line resets the head, the body and the progress. When
 * a ranged request's final head refuses the held bytes, EndOfHead marks the transfer and aborts
 * it; the backend then calls StartOver and configures it again. Pauses for the pass budget or the
 * rate gate are lifted by Resume.
 */
#include "platform/net/CurlTransfer.h"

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

// A limit of the engine as libcurl's connect timeout (0: none): a backstop a second longer, since
// the loop decides.
long BackstopMs(std::chrono::milliseconds limit) {
  // A limit of 0 or less means none. A limit of 5000 ms hands libcurl 6000, clamped to what a
  // 32-bit long holds.
  if (limit.count() <= 0) return 0;
  return static_cast<long>(std::clamp<std::int64_t>(limit.count() + 1000, 0, kMostLimitMs));
}

// Strips any trailing CR and LF, so "Host: x\r\n" becomes "Host: x" and a bare "\r\n" becomes
// empty, the mark of a head's end.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

bool CurlTransfer::Configure() {
  // Each call makes a new easy handle, replacing the one from an earlier attempt.
  easy_.reset(curl_easy_init());
  if (!easy_) return false;
  CURL* handle = easy_.get();
  const TransferRequest& request = state_.request;

  curl_slist* list = nullptr;
  bool listComplete = true;
  // A failed append returns null and leaves the list as it was. The list kept so far is still
  // handed to headerList_ below, so it is freed before Configure reports the failure.
  const auto add = [&list, &listComplete](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr)
      listComplete = false;
    else
      list = grown;
  };
  for (const std::string& line : request.headerLines) add(line);
  // The range lines follow the caller's own lines.
  if (AsksForRange())
    for (const std::string& line : RangeLines(request)) add(line);
  headerList_.reset(list);
  if (!listComplete) return false;

  // Once one option fails, set skips the rest and Configure returns false.
  bool ok = true;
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
  set(CURLOPT_ERRORBUFFER, error_);
  set(CURLOPT_PRIVATE, static_cast<void*>(this));
  set(CURLOPT_FOLLOWLOCATION, limits.followRedirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, limits.maxRedirects);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, BackstopMs(limits.connect));
  set(CURLOPT_HTTPHEADER, headerList_.get());
  set(CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  set(CURLOPT_PREREQFUNCTION, &CurlTransfer::OnConnected);
  set(CURLOPT_PREREQDATA, static_cast<void*>(this));
  if (request.proxy) set(CURLOPT_PROXY, request.proxy->c_str());  // "" keeps the environment's out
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
  // HEAD asks for no body. A body with another method is sent as post data under that method's
  // name, so a PUT with a body goes out as PUT.
  if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (request.sendBody || !request.body.empty()) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.c_str());
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  return ok;
}

void CurlTransfer::StartOver() {
  // Clears what the refused response left and keeps the range out of the next attempt's header
  // lines.
  rangeDropped_ = true;
  hasLocation_ = startOver_ = paused_ = false;
  announcedLength_.reset();
  uploaded_ = 0;
  state_.ForgetResponse();
}

// The handle goes before the header list it may still refer to.
void CurlTransfer::Release() {
  easy_.reset();
  headerList_.reset();
}

// The request counts as sent once header bytes went out and the uploaded bytes reach the body's
// size; a HEAD sends no body, so it needs 0.
bool CurlTransfer::RequestWentOut() const {
  if (!easy_) return false;
  long requestSize = 0;
  curl_off_t sent = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_REQUEST_SIZE, &requestSize);
  curl_easy_getinfo(easy_.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
  const TransferRequest& request = state_.request;
  const std::size_t bodySize = request.method == "HEAD" ? 0 : request.body.size();
  return requestSize > 0 && sent >= static_cast<curl_off_t>(bodySize);
}

// Reads 0 without a handle, and never returns a negative count.
long CurlTransfer::ConnectionsOpened() const {
  long connects = 0;
  if (easy_) curl_easy_getinfo(easy_.get(), CURLINFO_NUM_CONNECTS, &connects);
  return std::max(connects, 0L);
}

void CurlTransfer::NoteProgress(Clock::time_point now) {
  TransferProgress& progress = state_.progress;
  // Nothing to note before the connection is up or once the request went out.
  if (progress.requestSent || !state_.connected) return;
  curl_off_t sent = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
  // A change in the uploaded bytes counts as activity.
  if (sent != uploaded_) {
    uploaded_ = sent;
    state_.lastActivity = now;
  }
  if (RequestWentOut()) {
    progress.requestSent = true;
    if (progress.phase == TransferPhase::kSending) progress.phase = TransferPhase::kWaiting;
  }
}

bool CurlTransfer::Resume(Clock::time_point now) {
  // Only an attached, paused transfer resumes, and only when the gate opens. It returns true while
  // the transfer stays paused.
  if (paused_ && attached && gate_.Open(now)) {
    paused_ = false;
    curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
  }
  return paused_;
}

// libcurl calls this once the connection is up and before the request goes out. The phase moves
// only from kConnecting, so a later phase is never set back.
int CurlTransfer::OnConnected(void* self, char*, char*, int, int) {
  TransferState& state = static_cast<CurlTransfer*>(self)->state_;
  state.connected = true;
  state.lastActivity = Clock::now();
  if (state.progress.phase == TransferPhase::kConnecting)
    state.progress.phase = TransferPhase::kSending;
  return CURL_PREREQFUNC_OK;
}

// Any header or body byte proves the request went out. It returns false once an outcome is
// decided, so the callbacks return 0 and libcurl aborts.
bool CurlTransfer::Heard() {
  state_.lastActivity = Clock::now();
  state_.progress.requestSent = true;
  return !state_.decided;
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<CurlTransfer*>(self);
  const std::size_t length = size * count;
  // Returning anything but length makes libcurl abort the transfer.
  if (!transfer.Heard()) return 0;
  try {
    return transfer.TakeHeaderLine(WithoutLineEnd(std::string_view(data, length))) ? length : 0;
  } catch (const std::bad_alloc&) {
    transfer.state_.Decide(TransferOutcome::kTooBig);
    return 0;
  }
}

bool CurlTransfer::TakeHeaderLine(std::string_view line) {
  const bool statusLine = line.starts_with("HTTP/");
  // Trailer lines after a chunked body belong to no head.
  if (state_.progress.received > 0 && !statusLine) return true;
  TransferProgress& progress = state_.progress;
  if (statusLine) {
    // A new response begins (after an interim one or a redirection): only the last one counts.
    state_.head = ResponseHead{StatusCodeOf(line), std::string(line), {}};
    hasLocation_ = false;
    announcedLength_.reset();
    state_.body.Forget();
    progress.headComplete = false;
    progress.received = 0;
    progress.announced.reset();
    progress.offset = 0;
    progress.phase = TransferPhase::kWaiting;
    return true;
  }
  // The empty line ends a head.
  if (line.empty()) return EndOfHead();
  // A response that announces two different lengths has no length to trust.
  if (state_.request.refuseDisputedLength && !AgreesOnLength(line, announcedLength_)) {
    state_.Decide(TransferOutcome::kFailed);
    return false;
  }
  // Compares the first nine characters, the length of "location:", without regard to case.
  if (SameHeaderName(line.substr(0, 9), "location:")) hasLocation_ = true;
  // Each kept line is stored again with its CR LF.
  state_.head.headerLines.append(line).append("\r\n");
  return true;
}

bool CurlTransfer::EndOfHead() {
  const int code = state_.head.status;
  // Heads of interim answers and of redirections libcurl follows are skipped. After "100
  // Continue", the "200" head is the one that counts.
  const bool interim = code >= 100 && code < 200;
  const bool redirectionFollowed =
      state_.request.limits.followRedirects && code >= 300 && code < 400 && hasLocation_;
  if (interim || redirectionFollowed) return true;
  TransferProgress& progress = state_.progress;
  progress.headComplete = true;
  progress.phase = TransferPhase::kReceiving;
  curl_off_t announced = -1;
  // libcurl reports -1 when no length was announced.
  curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced >= 0) progress.announced = static_cast<std::uint64_t>(announced);
  // With 1000 bytes held, a continuing answer sets offset 1000 and one that starts over sets 0.
  // Otherwise startOver_ is set and false aborts the transfer, which TakeEnds then starts again.
  if (AsksForRange()) {
    const std::optional<std::uint64_t> offset = ResumedOffset(state_.head, state_.request);
    if (!offset) {
      startOver_ = true;
      return false;
    }
    progress.offset = *offset;
  }
  return true;
}

std::size_t CurlTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<CurlTransfer*>(self);
  const std::size_t length = size * count;
  // A pass of the loop that has read for its whole budget leaves the rest for the next pass, so
  // that the window gets its events, and a session at its rate cap waits for its gate; libcurl
  // hands this piece over again once resumed.
  const Clock::time_point now = Clock::now();
  // CURL_WRITEFUNC_PAUSE makes libcurl hand the same piece over again after CURLPAUSE_CONT. Once
  // an outcome is decided there is no pause, so the abort below comes at once.
  if (!transfer.state_.decided && (now > transfer.passEnds_ || !transfer.gate_.Take(length, now))) {
    transfer.paused_ = true;
    transfer.state_.heldBack = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (!transfer.Heard()) return 0;
  // bytesRead counts every byte libcurl hands over, before any refusal.
  transfer.state_.bytesRead += length;
  return transfer.TakeBody(reinterpret_cast<const unsigned char*>(data), length) ? length : 0;
}

bool CurlTransfer::TakeBody(const unsigned char* data, std::size_t size) {
  TransferProgress& progress = state_.progress;
  // A body that comes with no end of head seen still marks the head complete and moves to
  // kReceiving.
  if (!progress.headComplete) {
    progress.headComplete = true;
    progress.phase = TransferPhase::kReceiving;
  }
  // The body begins once per response; a new status line's Forget lets the next response begin
  // again.
  if (!state_.body.Begun() && !state_.BeginBody()) return false;
  return state_.TakePiece(data, size);
}

TransferOutcome CurlTransfer::OutcomeOf(CURLcode code) const {
  // An outcome already decided wins over libcurl's code. A body refused as kTooBig ends in libcurl
  // as a write error but is still reported as kTooBig.
  if (state_.decided) return *state_.decided;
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
      return TransferOutcome::kTimedOut;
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
    // An abort by a callback with no outcome decided is reported as cancelled.
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferOutcome::kCancelled;
    default:
      return TransferOutcome::kFailed;
  }
}

}  // namespace singrove::net
