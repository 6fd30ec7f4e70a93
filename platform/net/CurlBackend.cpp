// The transfer engine's backend on libcurl: one multi handle a session, one easy handle a transfer.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/net/CurlGlobal.h"
#include "platform/net/CurlHandles.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/TransferBackend.h"
#include "platform/net/WebAddress.h"

namespace singrove::net {
namespace {

class CurlBackend : public TransferBackend {
 public:
  explicit CurlBackend(CurlMulti multi) : multi_(std::move(multi)) {}

  // Returns nothing when the transfer started, or the outcome that ends it at once. The state owns
  // the CurlTransfer, and running_ keeps only a pointer to it.
  std::optional<TransferOutcome> Start(TransferState& transfer) override {
    if (!IsWebAddress(transfer.request.url)) return TransferOutcome::kBadAddress;
    auto system = std::make_unique<CurlTransfer>(transfer, passEnds_, gate_);
    if (!Attach(*system)) return TransferOutcome::kFailed;
    running_.push_back(system.get());
    transfer.system = std::move(system);
    return std::nullopt;
  }

  std::vector<SystemEnd> Progress(Clock::time_point passEnds) override {
    // heldBack is cleared each pass and set again below for transfers still paused after Resume;
    // OnBody also sets it when it pauses during perform.
    for (CurlTransfer* transfer : running_) transfer->State().heldBack = false;
    int stillRunning = 0;
    // The pass's deadline stays in force only while curl_multi_perform runs. It goes back to the
    // far future afterwards, so body callbacks outside a pass are not paused by it.
    passEnds_ = passEnds;
    const CURLMcode performed = curl_multi_perform(multi_.get(), &stillRunning);
    passEnds_ = Clock::time_point::max();
    std::vector<SystemEnd> ended;
    // When the multi handle itself fails, every running transfer ends as kFailed.
    if (performed != CURLM_OK) {
      for (CurlTransfer* transfer : running_)
        ended.push_back({&transfer->State(), TransferOutcome::kFailed});
      return ended;
    }
    TakeEnds(ended);
    const auto now = Clock::now();
    for (CurlTransfer* transfer : running_) {
      // Resume comes before NoteProgress, and only attached transfers note progress.
      if (transfer->Resume(now)) transfer->State().heldBack = true;
      if (transfer->attached) transfer->NoteProgress(now);
    }
    return ended;
  }

  void Wait(std::chrono::milliseconds most) override {
    // The wait is clamped to 0 to 1000 ms, so it fits an int and never lasts more than a second.
    const int ms = static_cast<int>(std::clamp<std::int64_t>(most.count(), 0, 1000));
    curl_multi_poll(multi_.get(), nullptr, 0, ms, nullptr);
  }

  void Wake() override { curl_multi_wakeup(multi_.get()); }

  void Abandon(TransferState& state) override {
    auto& transfer = static_cast<CurlTransfer&>(*state.system);
    // A transfer given up after connecting gets one last check of whether its request went out.
    if (!state.progress.requestSent && state.connected)
      state.progress.requestSent = transfer.RequestWentOut();
    // Connections are counted before Release drops the easy handle, after which ConnectionsOpened
    // reads 0.
    connectionsOpened_ += static_cast<std::uint64_t>(transfer.ConnectionsOpened());
    Detach(transfer);
    transfer.Release();
    // Only the pointer is removed; the state still owns the object.
    std::erase(running_, &transfer);
  }

  std::uint64_t ConnectionsOpened() const override { return connectionsOpened_; }

  void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) override {
    gate_.SetRate(bytesPerSecond, Clock::now());
  }

 private:
  // The transfers that libcurl finished; one whose answer refused its held bytes starts over.
  void TakeEnds(std::vector<SystemEnd>& ended) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      // Only finished transfers are taken; other messages are skipped.
      if (message->msg != CURLMSG_DONE) continue;
      void* data = nullptr;
      // CURLOPT_PRIVATE holds the CurlTransfer, set in Configure.
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
      auto& transfer = *static_cast<CurlTransfer*>(data);
      const CURLcode code = message->data.result;
      TransferState& state = transfer.State();
      // A transfer whose final head refused the held bytes is started again and not reported,
      // unless libcurl refuses the new attempt.
      if (transfer.MustStartOver()) {
        if (!StartOver(transfer)) ended.push_back({&state, TransferOutcome::kFailed});
        continue;
      }
      // The head counts as complete only when a status line was seen.
      if (code == CURLE_OK && state.head.status != 0) state.progress.headComplete = true;
      ended.push_back({&state, transfer.OutcomeOf(code), {}, transfer.ErrorText()});
    }
  }

  bool Attach(CurlTransfer& transfer) {
    if (!transfer.Configure()) return false;
    if (curl_multi_add_handle(multi_.get(), transfer.Easy()) != CURLM_OK) return false;
    transfer.attached = true;
    return true;
  }

  void Detach(CurlTransfer& transfer) {
    if (!transfer.attached) return;
    curl_multi_remove_handle(multi_.get(), transfer.Easy());
    transfer.attached = false;
  }

  // Makes the attempt again for the whole body, after the answer refused the held bytes; false
  // when libcurl refuses the new attempt.
  bool StartOver(CurlTransfer& transfer) {
    // The count is taken before Configure replaces the easy handle, which would lose it.
    connectionsOpened_ += static_cast<std::uint64_t>(transfer.ConnectionsOpened());
    Detach(transfer);
    transfer.StartOver();
    return Attach(transfer);
  }

  CurlMulti multi_;  // declared first, so it goes after every easy handle it held
  Clock::time_point passEnds_ = Clock::time_point::max();
  RateGate gate_;
  std::vector<CurlTransfer*> running_;  // owned by their states
  std::uint64_t connectionsOpened_ = 0;
};

}  // namespace

// Null when libcurl's global set-up or the multi handle fails.
std::unique_ptr<TransferBackend> MakeSystemBackend() {
  if (!CurlReady()) return nullptr;
  CurlMulti multi(curl_multi_init());
  if (!multi) return nullptr;
  return std::make_unique<CurlBackend>(std::move(multi));
}

}  // namespace singrove::net
