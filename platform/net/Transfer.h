#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace singrove::net {

// What became of a transfer, in the program's own terms (mapped in one place from libcurl's codes,
// and in one from WinHTTP's errors).
enum class TransferOutcome {
  kDone,             // a whole response came; its HTTP status is in the result (404 is done too)
  kCouldNotResolve,  // the host name (or the proxy's) has no address
  kRefused,          // nothing accepted the connection
  kTimedOut,         // no connection, or silence, for longer than its limit
  kStalled,          // bytes came, but slower than the low-speed limit for its whole window
  kCutShort,         // the connection ended before the response was whole
  kTooBig,           // the body passed the caller's limit, or could not be held in memory
  kTls,              // the secure connection failed or its certificate was refused
  kCancelled,        // cancelled by the caller, by the session's end or by a stop of the program
  kBadAddress,       // not an http or https address this engine takes
  kSinkRefused,      // the body's sink refused a piece (a full disk, a closed file)
  kFailed,           // anything else: a protocol error, a refused option, no memory for a handle
};

// Where the transfer is.
enum class TransferPhase {
  kConnecting,  // resolving and connecting
  kSending,     // the connection stands; the request is going out
  kWaiting,     // the request went out; no final response head yet
  kReceiving,   // the final response head came; its body is arriving
  kFinished,    // ended; the result is ready
};

// A transfer's progress; readable at any time while it runs.
struct TransferProgress {
  TransferPhase phase = TransferPhase::kConnecting;
  std::uint64_t received = 0;              // body bytes of the current response so far
  std::optional<std::uint64_t> announced{};  // the length the response announced, when it did
  std::uint64_t offset = 0;                // where the body continues a resumed one (206), else 0
  bool requestSent = false;                // the whole request (and its body) went out
  bool headComplete = false;               // the head of the final response came
};

// The head of a response: its status and header lines.
struct ResponseHead {
  int status = 0;           // 0 until a status line came
  std::string statusLine{};  // "HTTP/1.1 200 OK", without its line end
  std::string headerLines{};  // the header lines after it, each ended by "\r\n", as they came

  // The value of the first header line of this name (ASCII letters in any case), spaces around it
  // removed; nothing when there is none.
  std::optional<std::string> Header(std::string_view name) const;
};

// The end of a transfer.
struct TransferResult {
  TransferOutcome outcome = TransferOutcome::kFailed;
  ResponseHead head{};           // of the final response (after followed redirections); may be
                                 // partly filled when the transfer failed after it began
  std::uint64_t received = 0;    // body bytes received from the network by this transfer
  std::uint64_t offset = 0;      // a resumed body continues at this byte (206); 0 otherwise
  std::vector<unsigned char> body{};  // the body, when it went to memory (no sink)
  std::chrono::milliseconds limit{0};  // for kTimedOut and kStalled: the limit that ran out
  std::string detail{};          // the library's own words for a failure, for logs; may be empty

  bool Done() const { return outcome == TransferOutcome::kDone; }
  int Status() const { return head.status; }
};

// Takes a transfer's body piece by piece instead of memory. Its calls come on the thread that
// drives the session, from inside the session's loop.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // A response body begins: offset 0 starts over (throw away what is held), an offset equal to
  // the held bytes of a resumed transfer appends. Comes before the first piece of each body,
  // including an empty one. False fails the transfer as kSinkRefused.
  virtual bool Begin(std::uint64_t offset) = 0;
  // Takes the next piece; false fails the transfer as kSinkRefused.
  virtual bool Write(const unsigned char* data, std::size_t size) = 0;
  // The transfer ended (done, failed or cancelled); told exactly once, before its result can be
  // taken. A cancelled transfer tells its sink at once.
  virtual void End(const TransferResult& result) { static_cast<void>(result); }
};

// Limits of one transfer; each caller passes its own. Durations of 0 mean no limit.
struct TransferLimits {
  std::chrono::milliseconds connect{0};      // name lookup and connection together
  std::chrono::milliseconds sendIdle{0};     // longest silence while the request goes out
  std::chrono::milliseconds receiveIdle{0};  // longest silence once the request went out
  // Stalled when the transfer averages fewer than lowSpeedBytesPerSecond over lowSpeedWindow.
  long lowSpeedBytesPerSecond = 0;
  std::chrono::seconds lowSpeedWindow{0};
  std::uint64_t bodyLimit = 0;  // a longer body fails as kTooBig; 0: no limit of its own
  bool followRedirects = true;
  long maxRedirects = 10;
};

// Basic (or any offered) credentials for the server or the proxy.
struct Credentials {
  std::string user{};
  std::string password{};
  bool anyScheme = false;  // false: basic only; true: whichever scheme the peer asks for
};

// What a transfer asks; everything it holds is copied into the transfer when it starts.
struct TransferRequest {
  std::string url{};           // http:// or https:// (see IsWebAddress)
  std::string method = "GET";  // a token; "HEAD" asks for no body
  // Header lines exactly as libcurl takes them: "Name: value"; "Name:" keeps libcurl's own header
  // of that name out; "Name;" sends it empty.
  std::vector<std::string> headerLines{};
  std::string body{};          // sent with its length when sendBody (or when not empty)
  bool sendBody = false;       // send a body (and its Content-Length) even when it is empty
  TransferLimits limits{};
  bool verifyPeer = true;      // check the certificate chain
  bool verifyHost = true;      // check that the certificate names the host
  std::optional<std::string> proxy{};  // "http://host:port"; "" none; nothing: the environment's
  std::optional<Credentials> serverCredentials{};
  std::optional<Credentials> proxyCredentials{};
  // Resume: with heldBytes above 0 the transfer asks "Range: bytes=heldBytes-", with If-Range
  // when validator (an ETag or a Last-Modified date) is known. A 206 from heldBytes appends; a 200
  // starts over; a 416, a 206 from elsewhere or one whose ETag/Last-Modified differs from the
  // validator starts over with a request for the whole body.
  std::uint64_t heldBytes = 0;
  std::string validator{};
  // Fails the transfer (kFailed) when the response announces two different lengths: its body
  // could be whole or cut short.
  bool refuseDisputedLength = false;
  // The size of the pieces libcurl reads and hands over. Large pieces suit bodies that stream
  // into a sink or memory (as the curl program reads); a caller that takes the body piece by piece
  // through waits of its own does better with libcurl's own 16 KiB.
  long receiveBufferBytes = 100 * 1024;
  // Where the body goes: null keeps it in memory (TransferResult::body).
  std::shared_ptr<BodySink> sink{};
  // Told of progress after each pass of the loop that changed it, on the driving thread.
  std::function<void(const TransferProgress&)> onProgress{};
};

}  // namespace singrove::net
