#include "platform/request/winhttp/WinHttpRequestObject.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "platform/codepage/Cp936.h"
#include "platform/events/EventHook.h"
#include "platform/http/HttpApi.h"
#include "platform/http/UrlSyntax.h"
#include "platform/request/RequestChecks.h"
#include "platform/winhttp/BlockingCall.h"
#include "platform/winhttp/WinHttpErrors.h"
#include "platform/winhttp/WinHttpHandle.h"

namespace singrove {
namespace {

using Clock = std::chrono::steady_clock;
using win32::SystemString;
using win32::WinHttpHandle;

// The largest body an exchange holds in memory; a longer one fails the exchange.
constexpr std::uint64_t kMostBodyBytes = std::uint64_t{4} << 30;
// A body that averages fewer bytes a second than this over a whole receive timeout has stalled.
constexpr std::uint64_t kLeastBytesPerSecond = 1024;
constexpr DWORD kReadPieceBytes = 64 * 1024;

std::u16string Wide(std::string_view gbk) {
  return GbkToUtf16(gbk);
}

DWORD SystemTimeout(int ms) {
  return ms <= 0 ? 0 : static_cast<DWORD>(ms);
}

// The address split as WinHTTP sees it.
struct Address {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;
  bool secure = false;
};

std::optional<Address> CrackAddress(const std::u16string& url) {
  UrlComponents checked;
  if (!ParseHttpUrl(url, checked)) return std::nullopt;
  const std::wstring address = SystemString(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
    return std::nullopt;
  }
  Address result;
  result.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  result.port = parts.nPort;
  result.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (parts.dwUrlPathLength > 0) result.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.dwExtraInfoLength > 0) {
    // The fragment stays with the client, as browsers and the system's object keep it.
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    extra.resize(std::min(extra.size(), extra.find(L'#')));
    result.object += extra;
  }
  if (result.object.empty() || result.object.front() != L'/') result.object.insert(0, L"/");
  return result;
}

// The response's raw header text as UTF-16; "" when it cannot be read.
std::u16string RawHeaders(HINTERNET request) {
  DWORD length = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                      nullptr, &length, WINHTTP_NO_HEADER_INDEX);
  if (length == 0) return {};
  std::u16string text(length / sizeof(char16_t) + 1, u'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           text.data(), &length, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(length / sizeof(char16_t));
  return text;
}

// The header lines without the status line and without the empty line that ends them.
Text HeaderLines(const std::u16string& raw) {
  const std::size_t firstLineEnd = raw.find(u"\r\n");
  if (firstLineEnd == std::u16string::npos) return {};
  std::u16string lines = raw.substr(firstLineEnd + 2);
  while (lines.size() >= 4 && lines.ends_with(u"\r\n\r\n")) lines.resize(lines.size() - 2);
  if (lines == u"\r\n") lines.clear();
  return Utf16ToGbk(lines);
}

std::optional<std::uint64_t> ContentLength(HINTERNET request) {
  wchar_t value[32] = {};
  DWORD length = sizeof value;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           value, &length, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  for (const wchar_t* c = value; *c != 0; ++c) {
    if (*c < L'0' || *c > L'9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(*c - L'0');
  }
  return number;
}

// Tells a body that still flows from one that trickles: each whole receive timeout (and one
// second more) must bring at least kLeastBytesPerSecond a second on average.
class TrickleCheck {
 public:
  explicit TrickleCheck(int receiveMs)
      : window_(receiveMs > 0 ? std::chrono::milliseconds(receiveMs) + std::chrono::seconds(1)
                              : Clock::duration::zero()),
        start_(Clock::now()) {}

  // False once a window ended with too few bytes.
  bool Count(std::uint64_t bytes) {
    if (window_ == Clock::duration::zero()) return true;
    received_ += bytes;
    const Clock::time_point now = Clock::now();
    if (now - start_ < window_) return true;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    const bool flowing =
        received_ * 1000 >= kLeastBytesPerSecond * static_cast<std::uint64_t>(seconds);
    start_ = now;
    received_ = 0;
    return flowing;
  }

 private:
  Clock::duration window_;
  Clock::time_point start_;
  std::uint64_t received_ = 0;
};

using net::TransferOutcome;

// What the system's last error says about a WinHTTP call that failed, in the engine's terms.
TransferOutcome OutcomeOfLastError() {
  return win32::OutcomeOfWinHttpError(GetLastError());
}

// One exchange from session to last body byte; std::nullopt when it did not complete.
class WinHttpExchange {
 public:
  WinHttpExchange(const RequestSettings& settings, const OpenedRequest& request)
      : settings_(settings), request_(request) {}

  std::optional<RequestResponse> Run(std::span<const unsigned char> body) {
    if (StopRequested()) return Fail(TransferOutcome::kCancelled);
    if (!OpenRequest() || !Configure()) return Fail(OutcomeOfLastError());
    if (!SendAndReceive(body)) return Fail(OutcomeOfLastError());
    RequestResponse response;
    if (!ReadStatus(response)) return Fail(OutcomeOfLastError());
    result_.head.status = response.status;
    if (!ReadBody(response)) return std::nullopt;  // ReadBody says why
    result_.outcome = TransferOutcome::kDone;
    return response;
  }

  // How the exchange ended, in the engine's terms.
  const net::TransferResult& Result() const { return result_; }

 private:
  bool OpenRequest() {
    const std::optional<Address> address = CrackAddress(Wide(request_.url));
    if (!address) return false;
    const DWORD access =
        settings_.proxySetting == kProxySettingProxy     ? WINHTTP_ACCESS_TYPE_NAMED_PROXY
        : settings_.proxySetting == kProxySettingDefault ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY
                                                         : WINHTTP_ACCESS_TYPE_NO_PROXY;
    const std::wstring proxy = SystemString(Wide(settings_.proxy));
    session_ = WinHttpHandle(WinHttpOpen(
        L"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)", access,
        proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) return false;
    connection_ =
        WinHttpHandle(WinHttpConnect(session_.get(), address->host.c_str(), address->port, 0));
    if (!connection_) return false;
    const std::wstring method = SystemString(Wide(request_.method));
    request_handle_ = WinHttpHandle(WinHttpOpenRequest(
        connection_.get(), method.c_str(), address->object.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, address->secure ? WINHTTP_FLAG_SECURE : 0));
    return static_cast<bool>(request_handle_);
  }

  bool Configure() {
    HINTERNET request = request_handle_.get();
    if (!WinHttpSetTimeouts(request, static_cast<int>(SystemTimeout(settings_.resolveMs)),
                            static_cast<int>(SystemTimeout(settings_.connectMs)),
                            static_cast<int>(SystemTimeout(settings_.sendMs)),
                            static_cast<int>(SystemTimeout(settings_.receiveMs)))) {
      return false;
    }
    DWORD cookiesOff = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &cookiesOff, sizeof cookiesOff);
    if (!settings_.followRedirects) {
      DWORD redirectsOff = WINHTTP_DISABLE_REDIRECTS;
      if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &redirectsOff,
                            sizeof redirectsOff)) {
        return false;
      }
    }
    // The request object's certificate flags are the system's security flags, value for value.
    if (settings_.sslIgnoreFlags != 0) {
      DWORD flags = static_cast<DWORD>(settings_.sslIgnoreFlags);
      if (!WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        return false;
      }
    }
    if (!SetCredentials(WINHTTP_AUTH_TARGET_SERVER, settings_.serverCredentials) ||
        !SetCredentials(WINHTTP_AUTH_TARGET_PROXY, settings_.proxyCredentials)) {
      return false;
    }
    for (const auto& [name, value] : request_.headers) {
      const std::wstring line = SystemString(Wide(name + ": " + value));
      // An empty value with the replace flag removes the header, the system's own one included.
      const DWORD flags = value.empty() ? WINHTTP_ADDREQ_FLAG_REPLACE
                                        : WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE;
      if (!WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                    flags) &&
          !value.empty()) {
        return false;
      }
    }
    return true;
  }

  bool SetCredentials(DWORD target, const std::optional<RequestCredentials>& credentials) {
    if (!credentials) return true;
    const std::wstring user = SystemString(Wide(credentials->user));
    const std::wstring password = SystemString(Wide(credentials->password));
    return WinHttpSetCredentials(request_handle_.get(), target, WINHTTP_AUTH_SCHEME_BASIC,
                                 user.c_str(), password.c_str(), nullptr) != FALSE;
  }

  // The waiting calls hold their own copies of what they send and read: a call that a stop ended
  // on Wine may still run after the exchange returned. A stop closes the request handle.
  bool SendAndReceive(std::span<const unsigned char> body) {
    if (body.size() > std::numeric_limits<DWORD>::max()) return false;
    auto copy = std::make_shared<Bytes>(body.begin(), body.end());
    return Wait([copy](HINTERNET request) {
      const auto length = static_cast<DWORD>(copy->size());
      return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                copy->empty() ? WINHTTP_NO_REQUEST_DATA : copy->data(), length,
                                length, 0) != FALSE &&
             WinHttpReceiveResponse(request, nullptr) != FALSE;
    });
  }

  bool Wait(std::function<bool(HINTERNET)> call) {
    return win32::CallUnlessStopped(
        [request = request_handle_.get(), call = std::move(call)] { return call(request); },
        [this] { request_handle_.Close(); });
  }

  // Records why the exchange ended early; false, for the step that stops.
  bool Stop(TransferOutcome why) {
    result_.outcome = why;
    if (why == TransferOutcome::kTimedOut || why == TransferOutcome::kStalled) {
      result_.limit = std::chrono::milliseconds(settings_.receiveMs > 0 ? settings_.receiveMs : 0);
    }
    return false;
  }
  std::nullopt_t Fail(TransferOutcome why) {
    Stop(why);
    return std::nullopt;
  }

  bool ReadStatus(RequestResponse& response) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(
            request_handle_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return false;
    }
    response.status = static_cast<int>(status);
    response.headers = HeaderLines(RawHeaders(request_handle_.get()));
    return true;
  }

  // Reads the body into the response or hands it to the sink piece by piece; false when it stops
  // early, trickles, grows past what can be held, or comes short of its announced length.
  bool ReadBody(RequestResponse& response) {
    HINTERNET request = request_handle_.get();
    const std::optional<std::uint64_t> announced = ContentLength(request);
    if (!settings_.sink && announced && *announced > kMostBodyBytes) {
      return Stop(TransferOutcome::kTooBig);
    }
    std::uint64_t received = 0;
    TrickleCheck trickle(settings_.receiveMs);
    auto shared = std::make_shared<Bytes>(kReadPieceBytes);
    const Bytes& piece = *shared;
    for (;;) {
      if (StopRequested()) return Stop(TransferOutcome::kCancelled);
      auto read = std::make_shared<DWORD>(0);
      if (!Wait([shared, read](HINTERNET handle) {
            return WinHttpReadData(handle, shared->data(), kReadPieceBytes, read.get()) != FALSE;
          }))
        return Stop(OutcomeOfLastError());
      const DWORD count = *read;
      if (count == 0) break;
      received += count;
      result_.received = received;
      if (!trickle.Count(count)) return Stop(TransferOutcome::kStalled);
      if (settings_.sink) {
        if (!settings_.sink(piece.data(), count)) {
          return Stop(TransferOutcome::kSinkRefused);
        }
      } else {
        if (received > kMostBodyBytes) return Stop(TransferOutcome::kTooBig);
        response.body.insert(response.body.end(), piece.begin(), piece.begin() + count);
      }
    }
    if (announced && *announced != received && request_.method != "HEAD") {
      return Stop(TransferOutcome::kCutShort);
    }
    return true;
  }

  const RequestSettings& settings_;
  const OpenedRequest& request_;
  // Released in reverse order: request, connection, session.
  WinHttpHandle session_;
  WinHttpHandle connection_;
  WinHttpHandle request_handle_;
  net::TransferResult result_;
};

}  // namespace

bool WinHttpRequestObject::TakesAddress(std::string_view url) const {
  return !BreaksLine(url) && CrackAddress(Wide(url)).has_value();
}

std::optional<RequestResponse> WinHttpRequestObject::Exchange(const RequestSettings& settings,
                                                              const OpenedRequest& request,
                                                              std::span<const unsigned char> body,
                                                              net::TransferResult& outcome) {
  WinHttpExchange exchange(settings, request);
  std::optional<RequestResponse> response = exchange.Run(body);
  outcome = exchange.Result();
  return response;
}

std::unique_ptr<RequestObject> CreateSystemRequestObject() {
  return std::make_unique<WinHttpRequestObject>();
}

}  // namespace singrove
