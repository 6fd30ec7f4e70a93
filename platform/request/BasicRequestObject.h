#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/net/Transfer.h"
#include "platform/request/RequestChecks.h"
#include "platform/request/RequestObject.h"

namespace singrove {

// A user and password given to SetCredentials, as bytes.
struct RequestCredentials {
  std::string user;
  std::string password;
};

// What a request object keeps across exchanges.
struct RequestSettings {
  // The four waits in milliseconds; 0 or -1: no limit.
  int resolveMs = 0;
  int connectMs = 60000;
  int sendMs = 30000;
  int receiveMs = 30000;
  int proxySetting = kProxySettingDirect;
  std::string proxy;  // "host:port", with kProxySettingProxy only
  std::optional<RequestCredentials> serverCredentials, proxyCredentials;
  int sslIgnoreFlags = 0;  // kSslIgnore...
  bool followRedirects = true;
  ResponseBodySink sink;  // when set, takes the body instead of the response
};

// The request that Open started and SetRequestHeader completed.
struct OpenedRequest {
  std::string method;
  std::string url;
  RequestHeaders headers;  // an empty value removes the header
};

// A whole response.
struct RequestResponse {
  Bytes body;    // empty when a sink took the body
  Text headers;  // header lines of the final response, each ended by "\r\n"
  int status = 0;
};

// The request object's members as every backend has them: it checks and keeps the settings, the
// opened request and the last response; a backend only tells which addresses it takes and runs
// one exchange.
class BasicRequestObject : public RequestObject {
 public:
  bool SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) final;
  bool SetProxy(int setting, std::string_view proxy = {}) final;
  bool SetCredentials(std::string_view user, std::string_view password, int flags) final;
  bool Open(std::string_view method, std::string_view url, bool async = false) final;
  bool SetOption(int index, int value) final;
  bool SetRequestHeader(std::string_view name, std::string_view value) final;
  bool Send(const Bytes& body) final;
  bool Send(std::string_view body) final;
  const Bytes& ResponseBody() const final { return response_.body; }
  Bytes TakeResponseBody() final;
  Text GetAllResponseHeaders() const final { return response_.headers; }
  int Status() const final { return response_.status; }
  bool SetResponseBodySink(ResponseBodySink sink) final;
  std::optional<net::TransferResult> LastOutcome() const final { return lastOutcome_; }

 protected:
  // True when the backend can send a request to url.
  virtual bool TakesAddress(std::string_view url) const = 0;
  // Runs one exchange of request with body under settings: the whole response, or nothing when
  // the exchange did not complete. outcome tells how it ended, without its body.
  virtual std::optional<RequestResponse> Exchange(const RequestSettings& settings,
                                                  const OpenedRequest& request,
                                                  std::span<const unsigned char> body,
                                                  net::TransferResult& outcome) = 0;

 private:
  bool SendBody(std::span<const unsigned char> body);

  RequestSettings settings_;
  std::optional<OpenedRequest> request_;
  RequestResponse response_;
  std::optional<net::TransferResult> lastOutcome_;  // the last exchange's end, without its body
};

}  // namespace singrove
