#include "platform/http/CurlRequest.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/http/HeaderBlock.h"
#include "platform/http/WideUtf8.h"
#include "platform/net/Limits.h"

namespace singrove {
namespace {

// Header lines that libcurl writes by itself unless the request carries its own; a line with
// the name and nothing after the colon tells libcurl to leave its own out.
constexpr std::string_view kCurlOwnHeaders[] = {"Accept", "Expect", "Content-Type",
                                                "Proxy-Connection"};

// A header line as libcurl takes it: one with an empty value is written "Name;", since libcurl
// reads "Name:" as "leave this header out".
std::string CurlHeaderLine(const std::string& line) {
  const std::string_view name = HeaderName(line);
  const std::string_view value = std::string_view(line).substr(name.size() + 1);
  if (value.find_first_not_of(" \t") != std::string_view::npos) return line;
  return std::string(name) + ";";
}

}  // namespace

// The body as it arrives, held until the caller reads it.
class CurlRequest::BodyPieces final : public net::BodySink {
 public:
  bool Begin(std::uint64_t) override { return true; }
  bool Write(const unsigned char* data, std::size_t size) override {
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::size_t Unread() const { return bytes_.size() - offset_; }
  // Moves up to size unread bytes into buffer; returns how many.
  std::size_t Take(void* buffer, std::size_t size) {
    const std::size_t count = std::min(Unread(), size);
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset_, count);
    offset_ += count;
    if (Unread() == 0) {
      bytes_.clear();
      offset_ = 0;
    }
    return count;
  }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
};

std::unique_ptr<CurlRequest> CurlRequest::Create(CurlRequestTarget target) {
  std::unique_ptr<net::Session> session = net::Session::Create();
  if (!session) return nullptr;
  return std::unique_ptr<CurlRequest>(new CurlRequest(std::move(target), std::move(session)));
}

CurlRequest::CurlRequest(CurlRequestTarget target, std::unique_ptr<net::Session> session)
    : target_(std::move(target)),
      session_(std::move(session)),
      pieces_(std::make_shared<BodyPieces>()) {}

void CurlRequest::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  resolveMs_ = resolveMs;
  connectMs_ = connectMs;
  sendMs_ = sendMs;
  receiveMs_ = receiveMs;
}

void CurlRequest::SetCredentials(bool forProxy, std::string user, std::string password) {
  (forProxy ? proxyCredentials_ : serverCredentials_) =
      net::Credentials{std::move(user), std::move(password)};
}

void CurlRequest::SetFollowRedirects(bool follow) {
  followRedirects_ = follow;
}

bool CurlRequest::AddHeaders(std::u16string_view block, bool replace) {
  std::vector<std::string> lines;
  if (!SplitHeaderBlock(block, lines)) return false;
  for (std::string& line : lines) PutHeader(headers_, std::move(line), replace);
  return true;
}

net::TransferRequest CurlRequest::Transfer(std::string_view body) const {
  net::TransferRequest request{.url = target_.url, .method = target_.method};
  for (const std::string& line : headers_) request.headerLines.push_back(CurlHeaderLine(line));
  for (std::string_view name : kCurlOwnHeaders)
    if (!HasHeader(headers_, name)) request.headerLines.push_back(std::string(name) + ":");
  request.body.assign(body);
  request.sendBody = target_.method == "POST" || target_.method == "PUT";
  request.limits = net::LimitsOfWaits(resolveMs_, connectMs_, sendMs_, receiveMs_);
  request.limits.followRedirects = followRedirects_;
  request.proxy = target_.proxy;  // "" also keeps proxies of the environment out
  request.serverCredentials = serverCredentials_;
  request.proxyCredentials = proxyCredentials_;
  request.sink = pieces_;
  return request;
}

bool CurlRequest::Ended() {
  if (result_) return true;
  if (!transfer_ || session_->Running(*transfer_)) return false;
  headCompleteAtEnd_ = session_->Progress(*transfer_).headComplete;
  result_ = session_->Take(*transfer_);
  return result_.has_value();
}

bool CurlRequest::HeadComplete() {
  if (result_) return headCompleteAtEnd_;
  return transfer_ && session_->Progress(*transfer_).headComplete;
}

bool CurlRequest::Send(std::string_view body) {
  if (transfer_) return false;
  transfer_ = session_->Start(Transfer(body));
  const net::TransferId id = *transfer_;
  session_->RunUntil([&] { return !session_->Running(id) || session_->Progress(id).requestSent; });
  // A reply that came and was refused within the pass that sent the request ends the transfer
  // before the request was seen to go out; the engine then judges from what libcurl counted, and
  // the failure belongs to the receive.
  const bool sent = session_->Progress(id).requestSent;
  return sent || (Ended() && result_->Done());
}

bool CurlRequest::Receive() {
  if (!transfer_) return false;
  const net::TransferId id = *transfer_;
  session_->RunUntil([&] { return !session_->Running(id) || HeadComplete(); });
  return HeadComplete();
}

std::size_t CurlRequest::Unread() const {
  return pieces_->Unread();
}

bool CurlRequest::WaitForBody() {
  if (!HeadComplete()) return false;
  if (Unread() == 0) {
    const net::TransferId id = *transfer_;
    session_->RunUntil([&] { return !session_->Running(id) || Unread() > 0; });
  }
  return Unread() > 0 || (Ended() && result_->Done());
}

bool CurlRequest::DataAvailable(std::uint32_t& available) {
  if (!WaitForBody()) return false;
  available = static_cast<std::uint32_t>(
      std::min<std::size_t>(Unread(), std::numeric_limits<std::uint32_t>::max()));
  return true;
}

bool CurlRequest::Read(void* buffer, std::uint32_t size, std::uint32_t& read) {
  if (!WaitForBody()) return false;
  read = static_cast<std::uint32_t>(pieces_->Take(buffer, size));
  return true;
}

bool CurlRequest::RawHeaders(std::u16string& headers) {
  if (!HeadComplete()) return false;
  const net::ResponseHead& head = result_ ? result_->head : session_->Head(*transfer_);
  headers = WideFromWireBytes(head.statusLine + "\r\n" + head.headerLines + "\r\n");
  return true;
}

}  // namespace singrove
