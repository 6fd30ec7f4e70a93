/*
 * Checks and keeps a request object's settings, its opened request and its last response. Send
 * passes all three parts to the backend's Exchange and stores what comes back. Settings outlive
 * Open, but Open replaces the request and clears the response, so headers belong between Open and
 * Send.
 */
#include "platform/request/BasicRequestObject.h"

#include <algorithm>
#include <utility>

namespace singrove {

bool BasicRequestObject::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  // The check comes before any store, so a value below -1 leaves all four timeouts unchanged. 0
  // and -1 both mean no limit.
  if (std::min({resolveMs, connectMs, sendMs, receiveMs}) < -1) return false;
  settings_.resolveMs = resolveMs;
  settings_.connectMs = connectMs;
  settings_.sendMs = sendMs;
  settings_.receiveMs = receiveMs;
  return true;
}

bool BasicRequestObject::SetProxy(int setting, std::string_view proxy) {
  // Default and direct drop any proxy address; a named proxy needs a non-empty address without
  // line breaks.
  if (setting == kProxySettingDefault || setting == kProxySettingDirect) {
    settings_.proxySetting = setting;
    settings_.proxy.clear();
    return true;
  }
  if (setting != kProxySettingProxy || proxy.empty() || BreaksLine(proxy)) return false;
  settings_.proxySetting = setting;
  settings_.proxy = proxy;
  return true;
}

// The credentials stay with the object, whether given before or after Open, and serve every
// exchange after it.
bool BasicRequestObject::SetCredentials(std::string_view user, std::string_view password,
                                        int flags) {
  if (flags != kCredentialsForServer && flags != kCredentialsForProxy) return false;
  if (BreaksLine(user) || BreaksLine(password)) return false;
  auto& slot = flags == kCredentialsForProxy ? settings_.proxyCredentials
                                             : settings_.serverCredentials;
  // An empty user clears the credentials of that kind.
  if (user.empty()) {
    slot.reset();
  } else {
    slot = RequestCredentials{std::string(user), std::string(password)};
  }
  return true;
}

bool BasicRequestObject::Open(std::string_view method, std::string_view url, bool async) {
  // Only synchronous requests are taken, and method and url are checked before any state changes.
  if (async || !IsToken(method) || !TakesAddress(url)) return false;
  request_ = OpenedRequest{std::string(method), std::string(url), {}};
  response_ = RequestResponse{};
  return true;
}

bool BasicRequestObject::SetOption(int index, int value) {
  if (index == kOptionSslErrorIgnoreFlags) {
    // Any bit outside kSslIgnoreAll refuses the whole value and keeps the old flags.
    if ((value & ~kSslIgnoreAll) != 0) return false;
    settings_.sslIgnoreFlags = value;
    return true;
  }
  if (index == kOptionEnableRedirects) {
    settings_.followRedirects = value != 0;
    return true;
  }
  return false;
}

bool BasicRequestObject::SetRequestHeader(std::string_view name, std::string_view value) {
  // Fails before Open, since there is no request to hold the header.
  return request_ && PutRequestHeader(request_->headers, name, value);
}

bool BasicRequestObject::Send(const Bytes& body) {
  return SendBody(body);
}

bool BasicRequestObject::Send(std::string_view body) {
  return SendBody(std::span(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

bool BasicRequestObject::SendBody(std::span<const unsigned char> body) {
  if (!request_) return false;
  net::TransferResult outcome;
  std::optional<RequestResponse> response = Exchange(settings_, *request_, body, outcome);
  // A failed exchange leaves an empty response with status 0, while lastOutcome_ still records how
  // it ended.
  response_ = response ? std::move(*response) : RequestResponse{};
  lastOutcome_ = std::move(outcome);
  return response.has_value();
}

Bytes BasicRequestObject::TakeResponseBody() {
  // Moves the body out, so ResponseBody is empty afterwards.
  return std::exchange(response_.body, Bytes());
}

bool BasicRequestObject::SetResponseBodySink(ResponseBodySink sink) {
  settings_.sink = std::move(sink);
  return true;
}

}  // namespace singrove
