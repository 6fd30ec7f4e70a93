#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Transfer.h"
#include "platform/request/RequestObject.h"

namespace singrove {

// The request object on the system's WinHTTP, member for member what the system's own
// request object does. Each Send is one WinHTTP session: no connection outlives it. The waits run
// off the calling thread, which handles the window's events meanwhile; the body reaches the sink
// on the calling thread.
class WinHttpRequestObject final : public RequestObject {
 public:
  bool SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) override;
  bool SetProxy(int setting, std::string_view proxy = {}) override;
  bool SetCredentials(std::string_view user, std::string_view password, int flags) override;
  bool Open(std::string_view method, std::string_view url, bool async = false) override;
  bool SetOption(int index, int value) override;
  bool SetRequestHeader(std::string_view name, std::string_view value) override;
  bool Send(const Bytes& body) override;
  bool Send(std::string_view body) override;
  const Bytes& ResponseBody() const override { return body_; }
  Bytes TakeResponseBody() override { return std::exchange(body_, Bytes()); }
  Text GetAllResponseHeaders() const override { return headers_; }
  int Status() const override { return status_; }
  bool SetResponseBodySink(ResponseBodySink sink) override;
  std::optional<net::TransferResult> LastOutcome() const override { return outcome_; }

  struct Credentials {
    std::u16string user;
    std::u16string password;
  };
  struct Settings {
    int resolveMs = 0, connectMs = 60000, sendMs = 30000, receiveMs = 30000;
    int proxySetting = kProxySettingDirect;
    std::u16string proxy;
    std::optional<Credentials> server, proxyCredentials;
    int sslIgnoreFlags = 0;
    bool followRedirects = true;
    ResponseBodySink sink;
  };
  struct Request {
    std::u16string method;
    std::u16string url;
    std::vector<std::pair<std::string, std::string>> headers;
  };

 private:
  bool SendBody(std::span<const unsigned char> body);

  Settings settings_;
  std::optional<Request> request_;
  Bytes body_;
  Text headers_;
  int status_ = 0;
  std::optional<net::TransferResult> outcome_;
};

}  // namespace singrove
