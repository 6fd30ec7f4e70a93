#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ArchiveFeed.h"
#include "archive/ArchiveRun.h"

namespace singrove {

// One archive run driven on a thread of its own, so that the window never waits for the network
// or the disk. What the run tells goes to its feed; commands from the window's thread run between
// two of its steps. Ending it (or destroying the worker) keeps partial downloads. Each time the run
// ends, the worker leaves the folder's page, playlists and counts, before the window learns of it
// (and so before the window lets go of the folder's lock).
class ArchiveWorker {
 public:
  using Command = std::function<void(archive::ArchiveRun&)>;

  ArchiveWorker() = default;
  ~ArchiveWorker();
  ArchiveWorker(const ArchiveWorker&) = delete;
  ArchiveWorker& operator=(const ArchiveWorker&) = delete;

  // Makes a new run of options, after the last one's thread returned, and drives it from its
  // start; a start that fails is told to the feed.
  void Begin(const archive::ArchiveOptions& options);
  bool Begun() const { return run_ != nullptr; }
  // Runs command on the driving thread between two steps; once the run has ended, here and now,
  // and then drives the run again (a retry after the end).
  void Post(Command command);
  // Asks the run to stop; it ends soon, on its thread.
  void RequestStop();
  // Waits until the driving thread returns.
  void Join();
  // True once the driving thread has returned: everything the run told is in the feed.
  bool Done() const;
  // The audio bytes the run received, as last published by the driving thread.
  std::uint64_t BytesReceived() const { return bytesReceived_; }
  // What the run told since the window last took it; null before the first run.
  ArchiveFeed* Feed() const { return feed_.get(); }

 private:
  void StartThread(bool started);
  void Work(bool started);
  // Leaves the folder's page, playlists and counts for what the run did, on the driving thread.
  void LeaveCatalogue();

  std::unique_ptr<ArchiveFeed> feed_;
  std::unique_ptr<archive::ArchiveRun> run_;
  std::string uid_;
  std::filesystem::path folder_;
  std::thread thread_;
  mutable std::mutex commandsMutex_;
  std::vector<Command> commands_;  // under commandsMutex_
  bool done_ = true;               // under commandsMutex_
  std::atomic<std::uint64_t> bytesReceived_{0};
};

}  // namespace singrove
