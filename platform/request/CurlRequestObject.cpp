#include "platform/request/CurlRequestObject.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/net/CurlGlobal.h"
#include "platform/net/HeaderNames.h"
#include "platform/net/Limits.h"
#include "platform/net/Session.h"
#include "platform/net/WebAddress.h"
#include "platform/request/RequestChecks.h"

namespace singrove {
namespace {

// The largest body an exchange holds; a longer one fails the exchange.
constexpr std::uint64_t kMostBodyBytes = std::uint64_t{4} << 30;

// Hands the body to the caller's sink. What a sink took cannot be taken back, so a second
// response body after one that was handed over (an authentication round) fails the exchange.
class CallerSink final : public net::BodySink {
 public:
  explicit CallerSink(ResponseBodySink sink) : sink_(std::move(sink)) {}
  bool Begin(std::uint64_t) override { return !sunk_; }
  bool Write(const unsigned char* data, std::size_t size) override {
    sunk_ = sunk_ || size > 0;
    return sink_(data, size);
  }

 private:
  ResponseBodySink sink_;
  bool sunk_ = false;
};

}  // namespace

std::unique_ptr<CurlRequestObject> CurlRequestObject::Create() {
  if (!net::CurlReady()) return nullptr;
  return std::unique_ptr<CurlRequestObject>(new CurlRequestObject());
}

bool CurlRequestObject::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  if (std::min({resolveMs, connectMs, sendMs, receiveMs}) < -1) return false;
  timeouts_ = Timeouts{resolveMs, connectMs, sendMs, receiveMs};
  return true;
}

bool CurlRequestObject::SetProxy(int setting, std::string_view proxy) {
  if (setting == kProxySettingDefault || setting == kProxySettingDirect) {
    proxySetting_ = setting;
    proxy_.clear();
    return true;
  }
  if (setting != kProxySettingProxy || proxy.empty() || BreaksLine(proxy)) return false;
  proxySetting_ = setting;
  proxy_ = proxy;
  return true;
}

// The credentials stay with the object, whether given before or after Open, and serve every
// exchange after it.
bool CurlRequestObject::SetCredentials(std::string_view user, std::string_view password,
                                       int flags) {
  if (flags != kCredentialsForServer && flags != kCredentialsForProxy) return false;
  if (BreaksLine(user) || BreaksLine(password)) return false;
  auto& slot = flags == kCredentialsForProxy ? proxyCredentials_ : serverCredentials_;
  if (user.empty()) {
    slot.reset();
  } else {
    slot = net::Credentials{std::string(user), std::string(password), true};
  }
  return true;
}

bool CurlRequestObject::Open(std::string_view method, std::string_view url, bool async) {
  if (async || !IsToken(method) || !net::IsWebAddress(url)) return false;
  request_ = OpenedRequest{std::string(method), std::string(url), {}};
  response_ = Response{};
  return true;
}

bool CurlRequestObject::SetOption(int index, int value) {
  if (index == kOptionSslErrorIgnoreFlags) {
    if ((value & ~kSslIgnoreAll) != 0) return false;
    sslIgnoreFlags_ = value;
    return true;
  }
  if (index == kOptionEnableRedirects) {
    followRedirects_ = value != 0;
    return true;
  }
  return false;
}

bool CurlRequestObject::SetRequestHeader(std::string_view name, std::string_view value) {
  return request_ && PutRequestHeader(request_->headers, name, value);
}

bool CurlRequestObject::Send(const Bytes& body) {
  return SendBody(body);
}

bool CurlRequestObject::Send(std::string_view body) {
  return SendBody(std::span(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

net::TransferRequest CurlRequestObject::Transfer(std::span<const unsigned char> body) const {
  const OpenedRequest& opened = *request_;
  net::TransferRequest request{.url = opened.url, .method = opened.method};
  // An empty value is written "Name:", which keeps libcurl from sending a header of its own by
  // that name. libcurl's own Accept and Expect are left out, so the wire carries the caller's
  // headers and only those the exchange needs besides: Host, the body's length (and libcurl's
  // form type when a body has no type), and credentials.
  const auto has = [&opened](std::string_view name) {
    return std::ranges::any_of(
        opened.headers, [name](const auto& header) { return SameHeaderName(header.first, name); });
  };
  for (const auto& [name, value] : opened.headers)
    request.headerLines.push_back(value.empty() ? name + ":" : name + ": " + value);
  if (!has("Accept")) request.headerLines.emplace_back("Accept:");
  if (!has("Expect")) request.headerLines.emplace_back("Expect:");
  // The body is copied: the caller's storage may change while the window handles its events.
  if (opened.method != "HEAD") request.body.assign(body.begin(), body.end());
  request.sendBody = opened.method == "POST";
  request.limits = net::LimitsOfWaits(timeouts_.resolveMs, timeouts_.connectMs, timeouts_.sendMs,
                                      timeouts_.receiveMs);
  request.limits.followRedirects = followRedirects_;
  request.limits.bodyLimit = kMostBodyBytes;
  request.refuseDisputedLength = true;
  if (proxySetting_ == kProxySettingDirect) request.proxy = "";
  if (proxySetting_ == kProxySettingProxy) request.proxy = proxy_;
  request.serverCredentials = serverCredentials_;
  request.proxyCredentials = proxyCredentials_;
  // libcurl can only stop checking the certificate chain as a whole, and an unknown authority, a
  // wrong purpose and an expired date are all found there: the chain goes unchecked only when
  // all three are to be ignored. The host name check is separate and follows its own flag.
  constexpr int kChainFlags = kSslIgnoreUnknownCa | kSslIgnoreWrongUsage | kSslIgnoreExpired;
  request.verifyPeer = (sslIgnoreFlags_ & kChainFlags) != kChainFlags;
  request.verifyHost = (sslIgnoreFlags_ & kSslIgnoreHostMismatch) == 0;
  if (bodySink_) request.sink = std::make_shared<CallerSink>(bodySink_);
  return request;
}

bool CurlRequestObject::SendBody(std::span<const unsigned char> body) {
  if (!request_) return false;
  net::TransferResult result = net::RunAlone(Transfer(body));
  const bool done = result.Done();
  response_ =
      done ? Response{std::move(result.body), std::move(result.head.headerLines), result.Status()}
           : Response{};
  result.body.clear();
  lastOutcome_ = std::move(result);
  return done;
}

const Bytes& CurlRequestObject::ResponseBody() const {
  return response_.body;
}

Bytes CurlRequestObject::TakeResponseBody() {
  return std::exchange(response_.body, Bytes());
}

Text CurlRequestObject::GetAllResponseHeaders() const {
  return response_.headers;
}

int CurlRequestObject::Status() const {
  return response_.status;
}

bool CurlRequestObject::SetResponseBodySink(ResponseBodySink sink) {
  bodySink_ = std::move(sink);
  return true;
}

std::optional<net::TransferResult> CurlRequestObject::LastOutcome() const {
  return lastOutcome_;
}

}  // namespace singrove
