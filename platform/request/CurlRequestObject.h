#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/Transfer.h"
#include "platform/request/RequestObject.h"

namespace singrove {

// The request object on the transfer engine. Each exchange (each Send) is a session of its own,
// so no connection outlives it; the object keeps only its settings.
class CurlRequestObject final : public RequestObject {
 public:
  // A new object; null when libcurl cannot be started.
  static std::unique_ptr<CurlRequestObject> Create();

  bool SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) override;
  bool SetProxy(int setting, std::string_view proxy = {}) override;
  bool SetCredentials(std::string_view user, std::string_view password, int flags) override;
  bool Open(std::string_view method, std::string_view url, bool async = false) override;
  bool SetOption(int index, int value) override;
  bool SetRequestHeader(std::string_view name, std::string_view value) override;
  bool Send(const Bytes& body) override;
  bool Send(std::string_view body) override;
  const Bytes& ResponseBody() const override;
  Bytes TakeResponseBody() override;
  Text GetAllResponseHeaders() const override;
  int Status() const override;
  bool SetResponseBodySink(ResponseBodySink sink) override;
  std::optional<net::TransferResult> LastOutcome() const override;

 private:
  // The four waits in milliseconds; 0 or -1: no limit.
  struct Timeouts {
    int resolveMs = 0;
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
  };
  // The request that Open started and SetRequestHeader completed.
  struct OpenedRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // an empty value removes it
  };
  // A whole response.
  struct Response {
    Bytes body;    // empty when a sink took the body
    Text headers;  // header lines of the final response, each ended by "\r\n"
    int status = 0;
  };

  CurlRequestObject() = default;
  bool SendBody(std::span<const unsigned char> body);
  net::TransferRequest Transfer(std::span<const unsigned char> body) const;

  Timeouts timeouts_;
  int proxySetting_ = kProxySettingDirect;
  std::string proxy_;
  std::optional<net::Credentials> serverCredentials_, proxyCredentials_;
  int sslIgnoreFlags_ = 0;
  bool followRedirects_ = true;
  ResponseBodySink bodySink_;  // when set, takes the body instead of the response

  std::optional<OpenedRequest> request_;
  Response response_;
  std::optional<net::TransferResult> lastOutcome_;  // the last exchange's end, without its body
};

}  // namespace singrove
