/*
 * Drives one ArchiveRun on its own thread. Work starts the run unless it goes on from an earlier
 * end, then loops: it applies posted commands and steps the run until a step reports no more and
 * no command waits. done_, under commandsMutex_, tells the window's thread that the loop has
 * finished. Post queues commands while the loop runs; once it is done, Post runs the command
 * itself and starts a thread that continues. Before done_ is set, the catalogue is written and its
 * failures are reported.
 */
#include "app/ArchiveWorker.h"

#include <chrono>
#include <string>
#include <utility>

#include "catalogue/Counts.h"
#include "catalogue/RunEnd.h"

namespace singrove {

ArchiveWorker::~ArchiveWorker() {
  RequestStop();
  Join();
}

void ArchiveWorker::Begin(const archive::ArchiveOptions& options) {
  Join();
  bytesReceived_ = 0;
  // The old run goes before its feed is replaced, because the run was given a pointer to that
  // feed.
  run_.reset();
  feed_ = std::make_unique<ArchiveFeed>();
  uid_ = options.uid;
  folder_ = options.folder;
  run_ = std::make_unique<archive::ArchiveRun>(options, feed_.get());
  StartThread(false);
}

void ArchiveWorker::Post(Command command) {
  {
    const std::lock_guard lock(commandsMutex_);
    if (!done_) {
      commands_.push_back(std::move(command));
      return;
    }
  }
  // The run ended meanwhile: it is this thread's until it starts again.
  Join();
  // The thread has been joined, so run_ is used here by this thread alone.
  command(*run_);
  StartThread(true);
}

void ArchiveWorker::RequestStop() {
  if (run_) run_->RequestStop();
}

void ArchiveWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

bool ArchiveWorker::Done() const {
  const std::lock_guard lock(commandsMutex_);
  return done_;
}

void ArchiveWorker::StartThread(bool started) {
  Join();
  {
    const std::lock_guard lock(commandsMutex_);
    done_ = false;
  }
  thread_ = std::thread([this, started] { Work(started); });
}

void ArchiveWorker::Work(bool started) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kStepWait = std::chrono::milliseconds(20);
  constexpr auto kPublishEvery = std::chrono::milliseconds(100);
  if (!started) {
    std::string error;
    if (!run_->Start(&error)) {
      feed_->OnStartFailed(error);
      const std::lock_guard lock(commandsMutex_);
      done_ = true;
      return;
    }
  }
  // published starts at the clock's epoch, so the first step publishes the byte count.
  Clock::time_point published{};
  for (;;) {
    std::vector<Command> commands;
    {
      const std::lock_guard lock(commandsMutex_);
      commands.swap(commands_);
    }
    for (const Command& command : commands) command(*run_);
    // Each step waits up to 20 ms, so commands are applied within about that time.
    const bool more = run_->Step(kStepWait);
    const Clock::time_point now = Clock::now();
    if (!more || now - published >= kPublishEvery) {
      bytesReceived_ = run_->Totals().bytesReceived;
      published = now;
    }
    if (!more) {
      LeaveCatalogue();
      const std::lock_guard lock(commandsMutex_);
      // done_ is set under the same lock Post checks, so a command is either seen here, which
      // keeps the loop going, or run by Post.
      if (commands_.empty()) {
        done_ = true;
        return;
      }
    }
  }
}

void ArchiveWorker::LeaveCatalogue() {
  const archive::ListingStatus& listing = run_->Listing();
  const std::vector<archive::ArchiveItem> items(run_->Items().begin(), run_->Items().end());
  const catalogue::RunCatalogue left =
      catalogue::LeaveCatalogue({.folder = folder_,
                                 .uid = uid_,
                                 .profileTitle = listing.profileTitle,
                                 .items = items,
                                 .listingWhole = listing.finished && listing.problems.empty(),
                                 .entries = run_->IndexEntries()});
  std::string failed;
  // The counts file comes first, followed by each file that failed, joined by the separator.
  if (left.countsFailed) failed = std::string(catalogue::kCountsFileName);
  for (const std::string& name : left.files.failed) {
    failed += (failed.empty() ? "" : "、") + name;
  }
  feed_->OnCatalogueLeft(std::move(failed));
}

}  // namespace singrove
