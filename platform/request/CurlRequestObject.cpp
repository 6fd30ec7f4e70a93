#include "platform/request/CurlRequestObject.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/net/CurlGlobal.h"
#include "platform/net/HeaderNames.h"
#include "platform/net/Limits.h"
#include "platform/net/Session.h"
#include "platform/net/WebAddress.h"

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

std::optional<net::Credentials> EngineCredentials(const std::optional<RequestCredentials>& given) {
  if (!given) return std::nullopt;
  return net::Credentials{given->user, given->password, true};
}

// The transfer of one exchange.
net::TransferRequest Transfer(const RequestSettings& settings, const OpenedRequest& opened,
                              std::span<const unsigned char> body) {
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
  request.limits = net::LimitsOfWaits(settings.resolveMs, settings.connectMs, settings.sendMs,
                                      settings.receiveMs);
  request.limits.followRedirects = settings.followRedirects;
  request.limits.bodyLimit = kMostBodyBytes;
  request.refuseDisputedLength = true;
  if (settings.proxySetting == kProxySettingDirect) request.proxy = "";
  if (settings.proxySetting == kProxySettingProxy) request.proxy = settings.proxy;
  request.serverCredentials = EngineCredentials(settings.serverCredentials);
  request.proxyCredentials = EngineCredentials(settings.proxyCredentials);
  // libcurl can only stop checking the certificate chain as a whole, and an unknown authority, a
  // wrong purpose and an expired date are all found there: the chain goes unchecked only when
  // all three are to be ignored. The host name check is separate and follows its own flag.
  constexpr int kChainFlags = kSslIgnoreUnknownCa | kSslIgnoreWrongUsage | kSslIgnoreExpired;
  request.verifyPeer = (settings.sslIgnoreFlags & kChainFlags) != kChainFlags;
  request.verifyHost = (settings.sslIgnoreFlags & kSslIgnoreHostMismatch) == 0;
  if (settings.sink) request.sink = std::make_shared<CallerSink>(settings.sink);
  return request;
}

}  // namespace

std::unique_ptr<CurlRequestObject> CurlRequestObject::Create() {
  if (!net::CurlReady()) return nullptr;
  return std::unique_ptr<CurlRequestObject>(new CurlRequestObject());
}

bool CurlRequestObject::TakesAddress(std::string_view url) const {
  return net::IsWebAddress(url);
}

std::optional<RequestResponse> CurlRequestObject::Exchange(const RequestSettings& settings,
                                                           const OpenedRequest& request,
                                                           std::span<const unsigned char> body,
                                                           net::TransferResult& outcome) {
  net::TransferResult result = net::RunAlone(Transfer(settings, request, body));
  std::optional<RequestResponse> response;
  if (result.Done()) {
    response = RequestResponse{std::move(result.body), std::move(result.head.headerLines),
                               result.Status()};
  }
  result.body.clear();
  outcome = std::move(result);
  return response;
}

}  // namespace singrove
