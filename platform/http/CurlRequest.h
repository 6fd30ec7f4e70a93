#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpApi.h"
#include "platform/net/Session.h"

namespace singrove {

// What a request goes to: the whole address, the method, and the proxy (empty: none).
struct CurlRequestTarget {
  std::string url;     // "http://host:port/object", in ASCII
  std::string method;  // "GET", "POST", "HEAD", "PUT" or another token
  std::string proxy;   // "http://server:port", or empty
};

// One request of the page fetcher's calls, as a transfer of the engine in a session of its own.
// Send, Receive and the body reads each drive the session until their step is done, so each call
// stays synchronous while the window keeps its events. The body is handed out as it arrives; only
// what one pass of the engine delivers is held at once.
class CurlRequest final : public HttpObject {
 public:
  // A request for target; null when the engine cannot open a session.
  static std::unique_ptr<CurlRequest> Create(CurlRequestTarget target);

  // The four waits in milliseconds, as HttpApi::SetTimeouts.
  void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
  // Basic credentials for the server, or for the proxy.
  void SetCredentials(bool forProxy, std::string user, std::string password);
  // Whether redirections are followed (they are unless this says otherwise).
  void SetFollowRedirects(bool follow);
  // Adds the lines of a header block; false, adding nothing, for a malformed or unsafe block.
  bool AddHeaders(std::u16string_view block, bool replace);

  // Starts the exchange and waits until the request has gone out; false when it could not.
  bool Send(std::string_view body);
  // Waits for the headers of the response that ends the exchange; false when none came.
  bool Receive();
  // Waits for body bytes; available is what can be read now, 0 at the end of the body.
  bool DataAvailable(std::uint32_t& available);
  // Copies up to size body bytes into buffer.
  bool Read(void* buffer, std::uint32_t size, std::uint32_t& read);
  // The status line and header lines of the response, each ending with CR LF, then an empty
  // line; false before they came.
  bool RawHeaders(std::u16string& headers);

 private:
  class BodyPieces;
  CurlRequest(CurlRequestTarget target, std::unique_ptr<net::Session> session);

  net::TransferRequest Transfer(std::string_view body) const;
  bool Ended();
  bool HeadComplete();
  std::size_t Unread() const;
  bool WaitForBody();

  CurlRequestTarget target_;
  std::vector<std::string> headers_;
  int resolveMs_ = 0, connectMs_ = 60000, sendMs_ = 30000, receiveMs_ = 30000;
  std::optional<net::Credentials> serverCredentials_, proxyCredentials_;
  bool followRedirects_ = true;

  std::unique_ptr<net::Session> session_;
  std::shared_ptr<BodyPieces> pieces_;
  std::optional<net::TransferId> transfer_;
  std::optional<net::TransferResult> result_;  // once the transfer ended
  bool headCompleteAtEnd_ = false;
};

}  // namespace singrove
