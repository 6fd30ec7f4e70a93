#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ArchiveFeed.h"
#include "app/ArchiveMeter.h"
#include "archive/ArchiveRun.h"
#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// One archive window and the runs it starts. A run is driven on a thread of its own, so the
// window never waits for the network or the disk; the window takes what changed every tick and
// hands it to its table in batches. The controller lives until its window is closed.
class ArchiveController final : public ArchiveWindowEvents {
 public:
  // Opens the archive window for uid (digits and the minus sign), or brings an open one to the
  // front; false when the toolkit has no archive window.
  static bool Open(const std::string& uid);
  // Stops every run, keeping partial downloads, and closes every archive window: the program ends.
  static void CloseAll();

  ~ArchiveController() override;

  void OnStart(const ArchiveChoices& choices) override;
  void OnPause() override;
  void OnResume() override;
  void OnStop() override;
  void OnRetry(std::size_t row) override;
  void OnTick() override;
  bool OnCloseRequested() override;
  void OnClosed() override;

 private:
  explicit ArchiveController(std::string uid);

  bool Running() const { return run_ != nullptr && !ended_; }
  // Runs command on the thread that drives the run, between two of its steps.
  void Post(std::function<void(archive::ArchiveRun&)> command);
  void StartWorker(bool started);
  void Work(bool started);
  void StopAndJoin();
  void Join();
  void Apply(const ArchiveChanges& changes);
  void ShowOverall();
  void End(const archive::ArchiveTotals& totals);
  void SetPhase(ArchivePhase phase);

  std::string uid_;
  ArchiveWindow* window_ = nullptr;
  std::filesystem::path folder_;
  ArchiveChoices choices_;

  std::unique_ptr<archive::ArchiveRun> run_;
  std::unique_ptr<ArchiveFeed> feed_;
  std::thread worker_;
  std::mutex commandsMutex_;
  std::vector<std::function<void(archive::ArchiveRun&)>> commands_;
  bool workerDone_ = true;                       // under commandsMutex_
  std::atomic<std::uint64_t> bytesReceived_{0};  // published by the worker

  // What the window shows, by item index.
  std::vector<archive::ItemState> states_;
  std::size_t worksCount_ = 0;
  std::size_t endedCount_ = 0;
  std::size_t fetched_ = 0;  // saved or failed in this run
  std::vector<std::string> listingProblems_;
  ArchiveMeter meter_;
  std::optional<archive::ArchiveTotals> finishedTotals_;  // told by the run, shown once it is done
  ArchivePhase phase_ = ArchivePhase::kReady;
  bool ended_ = false;
  bool stopped_ = false;
};

}  // namespace singrove
