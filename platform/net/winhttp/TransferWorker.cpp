#include "platform/net/winhttp/TransferWorker.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>
#include <utility>

#include "platform/net/BodyDelivery.h"
#include "platform/net/ResponseRules.h"
#include "platform/winhttp/WideText.h"
#include "platform/winhttp/WinHttpErrors.h"

namespace singrove::net::winhttp {
namespace {

using namespace std::chrono_literals;

// The pieces a worker reads, from the request's receive buffer size within these bounds.
constexpr std::size_t kLeastPieceBytes = 16 * 1024;
constexpr std::size_t kMostPieceBytes = 1024 * 1024;
// How many read pieces may wait for the loop before the worker waits in turn.
constexpr std::size_t kQueuedPieces = 4;
// How often a request is made again after it met a kept-alive connection that its server had
// closed: the transport's own reconnection, not a retry of the transfer.
constexpr int kMostStaleConnectionRetries = 3;
// How often a worker held back by the session's rate cap looks at the gate again.
constexpr auto kGateRecheck = 5ms;

// A limit of the engine as one of WinHTTP's own timeouts (0: none). WinHTTP's are a backstop
// a second longer: the loop decides, and a worker it gave up on still ends in the end.
int SystemTimeout(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(limit.count() + 1000, INT_MAX));
}

// "host:port" of a proxy given as "http://host:port/".
std::wstring ProxyName(std::string_view proxy) {
  if (const std::size_t scheme = proxy.find("://"); scheme != std::string_view::npos)
    proxy.remove_prefix(scheme + 3);
  while (proxy.ends_with('/')) proxy.remove_suffix(1);
  return win32::WideFromBytes(proxy);
}

bool HasNoBody(const TransferRequest& request, int status) {
  return request.method == "HEAD" || status == 204 || status == 304 ||
         (status >= 100 && status < 200);
}

}  // namespace

void SessionShare::Signal() {
  {
    const std::lock_guard lock(mutex);
    signalled = true;
  }
  changed.notify_all();
}

TransferWorker::TransferWorker(std::shared_ptr<SessionShare> share, TransferRequest request,
                               WebTarget target)
    : share_(std::move(share)),
      request_(std::move(request)),
      target_(std::move(target)),
      pieceBytes_(std::clamp<std::size_t>(
          static_cast<std::size_t>(std::max(request_.receiveBufferBytes, 0L)), kLeastPieceBytes,
          kMostPieceBytes)) {}

TransferWorker::~TransferWorker() {
  CloseRequest();
}

std::shared_ptr<TransferWorker> TransferWorker::Launch(std::shared_ptr<SessionShare> share,
                                                       TransferRequest request, WebTarget target) {
  request.sink.reset();
  request.onProgress = {};
  std::shared_ptr<TransferWorker> worker(
      new (std::nothrow) TransferWorker(std::move(share), std::move(request), std::move(target)));
  if (!worker) return nullptr;
  // The thread keeps its worker: a transfer given up may wait in a call after the loop let go.
  // It is the system's own thread, not a detached std::thread: MinGW's pthreads frees the record
  // of a thread that ended before it was detached while that thread's exit still holds it, and
  // the exit then wipes the record of the next thread made, which never runs (a transfer that
  // never ends).
  auto* kept = new (std::nothrow) std::shared_ptr<TransferWorker>(worker);
  if (!kept) return nullptr;
  const HANDLE thread = CreateThread(nullptr, 0, &TransferWorker::RunOnThread, kept, 0, nullptr);
  if (thread == nullptr) {
    delete kept;
    return nullptr;
  }
  CloseHandle(thread);
  return worker;
}

DWORD WINAPI TransferWorker::RunOnThread(void* kept) {
  const std::unique_ptr<std::shared_ptr<TransferWorker>> worker(
      static_cast<std::shared_ptr<TransferWorker>*>(kept));
  (*worker)->Run();
  return 0;
}

void TransferWorker::Run() {
  Message end;
  try {
    end.outcome = Exchange(end.limit);
  } catch (const std::bad_alloc&) {
    end.outcome = TransferOutcome::kTooBig;
  }
  if (end.outcome != TransferOutcome::kDone && end.outcome != TransferOutcome::kCancelled &&
      GetLastError() != ERROR_SUCCESS)
    end.detail = "WinHTTP error " + std::to_string(GetLastError());
  CloseRequest();
  connection_ = win32::WinHttpHandle();
  Post(std::move(end));
}

TransferOutcome TransferWorker::Exchange(std::chrono::milliseconds& limit) {
  // What a failed call means; a timeout names the wait that ran out.
  const auto failed = [&] {
    const TransferOutcome outcome = win32::OutcomeOfWinHttpError(GetLastError());
    if (outcome == TransferOutcome::kTimedOut) {
      const TransferLimits& limits = request_.limits;
      limit = !connected_ ? limits.connect : requestSent_ ? limits.receiveIdle : limits.sendIdle;
    }
    return outcome;
  };
  SetLastError(ERROR_SUCCESS);
  if (request_.body.size() > MAXDWORD) return TransferOutcome::kTooBig;
  const auto bodySize = static_cast<DWORD>(request_.body.size());
  void* body = bodySize == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request_.body.data());

  bool askRange = request_.heldBytes > 0;
  std::optional<ResponseHead> head;
  std::uint64_t offset = 0;
  int retries = 0;
  for (;;) {
    if (!OpenRequest(askRange)) return Abandoned() ? TransferOutcome::kCancelled : failed();
    const std::uint64_t opened = connections_;
    const bool answered = Call([&](HINTERNET handle) {
      return WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodySize, bodySize,
                                0) != FALSE &&
             WinHttpReceiveResponse(handle, nullptr) != FALSE;
    });
    if (!answered) {
      const DWORD error = GetLastError();
      // A kept-alive connection that its server closed meanwhile brings no answer at all (Wine
      // does not try again on a new one, as Windows does): the request is made again, as every
      // client does, while it meets such a connection.
      if (connections_ == opened && retries < kMostStaleConnectionRetries &&
          (error == ERROR_WINHTTP_CONNECTION_ERROR ||
           error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE)) {
        ++retries;
        CloseRequest();
        continue;
      }
      SetLastError(error);
      return failed();
    }
    head = ReadHead();
    if (!head) return failed();
    if (request_.refuseDisputedLength) {
      std::optional<std::string> length;
      std::string_view lines = head->headerLines;
      for (std::size_t end; !lines.empty(); lines.remove_prefix(std::min(lines.size(), end + 2))) {
        end = lines.find("\r\n");
        if (!AgreesOnLength(lines.substr(0, end), length)) return TransferOutcome::kFailed;
      }
    }
    if (!askRange) break;
    if (const std::optional<std::uint64_t> resumed = ResumedOffset(*head, request_)) {
      offset = *resumed;
      break;
    }
    // The held bytes were refused: the whole body, on a request of its own.
    CloseRequest();
    askRange = false;
  }

  Message told{.kind = Message::Kind::kHead, .head = std::move(*head), .offset = offset};
  if (const std::optional<std::string> length = told.head.Header("Content-Length"))
    told.announced = LengthOf(*length);
  const std::optional<std::uint64_t> announced = told.announced;
  const int status = told.head.status;
  if (!Post(std::move(told))) return TransferOutcome::kCancelled;

  std::uint64_t received = 0;
  for (;;) {
    if (!WaitToRead()) return TransferOutcome::kCancelled;
    // Asks what arrived first, and reads no more: WinHTTP's read would wait to fill its buffer.
    DWORD available = 0;
    if (!Call([&](HINTERNET handle) {
          return WinHttpQueryDataAvailable(handle, &available) != FALSE;
        }))
      return failed();
    if (available == 0) break;
    std::vector<unsigned char> piece(std::min<std::size_t>(available, pieceBytes_));
    DWORD count = 0;
    const bool read = Call([&](HINTERNET handle) {
      return WinHttpReadData(handle, piece.data(), static_cast<DWORD>(piece.size()), &count) !=
             FALSE;
    });
    if (!read) return failed();
    if (count == 0) break;
    {
      const std::lock_guard lock(share_->mutex);
      share_->gate.Count(count, Clock::now());
    }
    received += count;
    bytesRead_ += count;
    NoteActivity();
    piece.resize(count);
    if (!Post(Message{.kind = Message::Kind::kPiece, .piece = std::move(piece)}))
      return TransferOutcome::kCancelled;
  }
  // WinHTTP may end a body that its connection cut short as if it were whole.
  if (!HasNoBody(request_, status) && announced && received < *announced)
    return TransferOutcome::kCutShort;
  return TransferOutcome::kDone;
}

bool TransferWorker::OpenRequest(bool askRange) {
  if (!connection_) {
    connection_ = win32::WinHttpHandle(
        WinHttpConnect(share_->session.get(), target_.host.c_str(), target_.port, 0));
    if (!connection_) return false;
  }
  const std::wstring method = win32::WideFromBytes(request_.method);
  HINTERNET handle = WinHttpOpenRequest(connection_.get(), method.c_str(), target_.object.c_str(),
                                        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        target_.secure ? WINHTTP_FLAG_SECURE : 0);
  if (handle == nullptr) return false;
  {
    const std::lock_guard lock(share_->mutex);
    if (!abandoned_) handle_ = std::exchange(handle, nullptr);
  }
  if (handle != nullptr) {
    WinHttpCloseHandle(handle);
    SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
    return false;
  }
  return Configure(askRange);
}

// The request's options. Only the worker uses the handle here: Abandon closes it only while the
// worker waits in a call.
bool TransferWorker::Configure(bool askRange) {
  HINTERNET handle = handle_;
  const auto option = [handle](DWORD which, DWORD value) {
    return WinHttpSetOption(handle, which, &value, sizeof value) != FALSE;
  };
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(this);
  if (!WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      WinHttpSetStatusCallback(handle, &TransferWorker::OnStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK)
    return false;
  const TransferLimits& limits = request_.limits;
  if (!WinHttpSetTimeouts(handle, SystemTimeout(limits.connect), SystemTimeout(limits.connect),
                          SystemTimeout(limits.sendIdle), SystemTimeout(limits.receiveIdle)))
    return false;
  option(WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
  if (!limits.followRedirects) {
    if (!option(WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS)) return false;
  } else if (limits.maxRedirects >= 0) {
    option(WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, static_cast<DWORD>(limits.maxRedirects));
  }
  if (target_.secure && (!request_.verifyPeer || !request_.verifyHost)) {
    DWORD ignore = 0;
    if (!request_.verifyPeer)
      ignore |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    if (!request_.verifyHost) ignore |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    if (!option(WINHTTP_OPTION_SECURITY_FLAGS, ignore)) return false;
  }
  if (request_.proxy) {
    // "" keeps the system's proxy out; a named one replaces it.
    std::wstring name = ProxyName(*request_.proxy);
    WINHTTP_PROXY_INFO proxy{};
    proxy.dwAccessType =
        name.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    proxy.lpszProxy = name.empty() ? WINHTTP_NO_PROXY_NAME : name.data();
    if (!WinHttpSetOption(handle, WINHTTP_OPTION_PROXY, &proxy, sizeof proxy)) return false;
  }
  // Credentials go out with Basic before any challenge; a peer that asks for another scheme
  // gets its 401 or 407 as the answer.
  const auto credentials = [handle](DWORD target, const std::optional<Credentials>& given) {
    if (!given) return true;
    const std::wstring user = win32::WideFromBytes(given->user);
    const std::wstring password = win32::WideFromBytes(given->password);
    return WinHttpSetCredentials(handle, target, WINHTTP_AUTH_SCHEME_BASIC, user.c_str(),
                                 password.c_str(), nullptr) != FALSE;
  };
  if (!credentials(WINHTTP_AUTH_TARGET_SERVER, request_.serverCredentials) ||
      !credentials(WINHTTP_AUTH_TARGET_PROXY, request_.proxyCredentials))
    return false;
  for (const std::string& line : request_.headerLines)
    if (!AddHeaderLine(line)) return false;
  if (askRange)
    for (const std::string& line : RangeLines(request_))
      if (!AddHeaderLine(line)) return false;
  return true;
}

// A header line as the engine takes it on every system: "Name: value" sends it (in place of the
// system's own of that name), "Name:" keeps the system's own out, "Name;" sends it empty.
bool TransferWorker::AddHeaderLine(const std::string& line) {
  if (line.find_first_of("\r\n") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::size_t colon = line.find(':');
  const bool empty = colon == std::string::npos && line.ends_with(';');
  if (colon == std::string::npos && !empty) return true;
  const std::string name = line.substr(0, empty ? line.size() - 1 : colon);
  if (empty || Trimmed(std::string_view(line).substr(colon + 1)).empty()) {
    // WinHTTP sends no empty value and refuses to remove what it has not: either way is fine.
    const std::wstring bare = win32::WideFromBytes(name + ":");
    WinHttpAddRequestHeaders(handle_, bare.c_str(), static_cast<DWORD>(bare.size()),
                             WINHTTP_ADDREQ_FLAG_REPLACE);
    return true;
  }
  const std::wstring wide = win32::WideFromBytes(line);
  return WinHttpAddRequestHeaders(handle_, wide.c_str(), static_cast<DWORD>(wide.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) != FALSE;
}

std::optional<ResponseHead> TransferWorker::ReadHead() {
  DWORD length = 0;
  WinHttpQueryHeaders(handle_, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &length, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) return std::nullopt;
  std::wstring raw(length / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(handle_, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &length, WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  raw.resize(length / sizeof(wchar_t));
  const std::string text = win32::Utf8FromSystem(raw);
  const std::size_t lineEnd = text.find("\r\n");
  if (lineEnd == std::string::npos) return HeadOf(text, {});
  return HeadOf(std::string_view(text).substr(0, lineEnd),
                std::string_view(text).substr(lineEnd + 2));
}

void TransferWorker::CloseRequest() {
  HINTERNET handle = nullptr;
  {
    const std::lock_guard lock(share_->mutex);
    handle = std::exchange(handle_, nullptr);
  }
  if (handle != nullptr) WinHttpCloseHandle(handle);
}

template <class CallOnHandle>
bool TransferWorker::Call(CallOnHandle call) {
  HINTERNET handle = nullptr;
  {
    const std::lock_guard lock(share_->mutex);
    if (!abandoned_ && handle_ != nullptr) {
      handle = handle_;
      inCall_ = true;
    }
  }
  if (handle == nullptr) {
    SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
    return false;
  }
  const bool ok = call(handle);
  DWORD error = GetLastError();
  {
    const std::lock_guard lock(share_->mutex);
    inCall_ = false;
    if (abandoned_) error = ERROR_WINHTTP_OPERATION_CANCELLED;
  }
  SetLastError(error);
  return ok && error != ERROR_WINHTTP_OPERATION_CANCELLED;
}

bool TransferWorker::Post(Message message) {
  {
    const std::lock_guard lock(share_->mutex);
    if (abandoned_) return false;
    queuedBytes_ += message.piece.size();
    queue_.push_back(std::move(message));
    share_->signalled = true;
  }
  share_->changed.notify_all();
  return true;
}

bool TransferWorker::WaitToRead() {
  std::unique_lock lock(share_->mutex);
  for (;;) {
    if (abandoned_) return false;
    const bool room = queuedBytes_ < kQueuedPieces * pieceBytes_;
    const bool open = share_->gate.Open(Clock::now());
    if (room && open) return true;
    // Held back by the session (a full queue or the rate cap): no silence of the peer, nor
    // slowness.
    NoteActivity();
    heldBack_ = true;
    if (room)
      room_.wait_for(lock, kGateRecheck);
    else
      room_.wait(lock);
  }
}

bool TransferWorker::Abandoned() {
  const std::lock_guard lock(share_->mutex);
  return abandoned_;
}

std::deque<Message> TransferWorker::TakeMessages() {
  std::deque<Message> taken;
  {
    const std::lock_guard lock(share_->mutex);
    taken.swap(queue_);
    queuedBytes_ = 0;
  }
  room_.notify_all();
  return taken;
}

void TransferWorker::Abandon() {
  HINTERNET waiting = nullptr;
  {
    const std::lock_guard lock(share_->mutex);
    if (abandoned_) return;
    abandoned_ = true;
    queue_.clear();
    queuedBytes_ = 0;
    // Closed outside the lock: the system tells the handle's end to OnStatus meanwhile. The worker
    // finds the handle gone when its call returns and closes nothing twice.
    if (inCall_) waiting = std::exchange(handle_, nullptr);
  }
  room_.notify_all();
  if (waiting != nullptr) WinHttpCloseHandle(waiting);
}

void CALLBACK TransferWorker::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void*, DWORD) {
  auto* worker = reinterpret_cast<TransferWorker*>(context);
  if (worker == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
      ++worker->connections_;
      worker->connected_ = true;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
      worker->connected_ = true;  // on a kept-alive connection too
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
      worker->requestSent_ = true;
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
    case WINHTTP_CALLBACK_STATUS_HANDLE_CREATED:
      return;
    default:
      break;
  }
  worker->NoteActivity();
}

}  // namespace singrove::net::winhttp
