/*
 * Session is a thin front over its Loop, to which each member forwards unchanged. Create builds
 * the Loop over the system backend, and the constructor is private, so Create is the only way to
 * make one. RunAlone builds a session for one transfer, drives it until that transfer stops
 * running and takes its result.
 */
#include "platform/net/Session.h"

#include <utility>

#include "platform/net/TransferLoop.h"

namespace singrove::net {

std::unique_ptr<Session> Session::Create(SessionOptions options) {
  std::unique_ptr<TransferBackend> backend = MakeSystemBackend();
  // When the system backend cannot be made, no session is made either.
  if (!backend) return nullptr;
  return std::unique_ptr<Session>(new Session(std::make_unique<Loop>(std::move(backend), options)));
}

Session::Session(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
// The destructor is defined here, where Loop is a complete type, because std::unique_ptr needs
// that type complete to destroy it.
Session::~Session() = default;

TransferId Session::Start(TransferRequest request) {
  return loop_->Start(std::move(request));
}
void Session::Cancel(TransferId id) {
  loop_->Cancel(id);
}
void Session::CancelAll() {
  loop_->CancelAll();
}
void Session::Wake() {
  loop_->Wake();
}
bool Session::RunUntil(const std::function<bool()>& done) {
  return loop_->RunUntil(done);
}
std::vector<TransferId> Session::WaitForAny() {
  return loop_->WaitForAny();
}
std::vector<TransferId> Session::Step(std::chrono::milliseconds maxWait) {
  return loop_->Step(maxWait);
}
bool Session::Running(TransferId id) const {
  return loop_->Running(id);
}
std::size_t Session::RunningCount() const {
  return loop_->RunningCount();
}
TransferProgress Session::Progress(TransferId id) const {
  return loop_->Progress(id);
}
const ResponseHead& Session::Head(TransferId id) const {
  return loop_->Head(id);
}
std::optional<TransferResult> Session::Take(TransferId id) {
  return loop_->Take(id);
}
void Session::SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
  loop_->SetMaxBytesPerSecond(bytesPerSecond);
}
std::uint64_t Session::ConnectionsOpened() const {
  return loop_->ConnectionsOpened();
}

TransferResult RunAlone(TransferRequest request) {
  const std::unique_ptr<Session> session = Session::Create();
  // When no session can be made, the result is kFailed with an empty head.
  if (!session) return TransferResult{.outcome = TransferOutcome::kFailed};
  const TransferId id = session->Start(std::move(request));
  // RunUntil also returns once no transfer runs.
  session->RunUntil([&] { return !session->Running(id); });
  std::optional<TransferResult> result = session->Take(id);
  // When no result can be taken, kCancelled is returned.
  return result ? std::move(*result) : TransferResult{.outcome = TransferOutcome::kCancelled};
}

}  // namespace singrove::net
