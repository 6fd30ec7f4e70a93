#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveItem.h"
#include "archive/FileNames.h"
#include "archive/PartFile.h"
#include "platform/net/Session.h"
#include "service/ListRecords.h"

namespace singrove::archive {

// What an archive run is asked to do.
struct ArchiveOptions {
  std::string uid;               // the user id: digits and the minus sign
  std::filesystem::path folder;  // created when missing
  int jobs = 3;                  // at most this many song pages, and as many downloads, at once
  bool tags = true;              // write the title and song page address into each saved file
  bool verify = false;  // check the SHA-256 of files already there; fetch again on mismatch
  std::uint64_t maxBytesPerSecond = 0;  // the total download rate; 0: no cap
};

inline constexpr int kFewestJobs = 1;
inline constexpr int kMostJobs = 8;

// How the listing went.
struct ListingStatus {
  std::string profileTitle;  // UTF-8
  int worksCount = 0;        // announced by the profile page
  int pageCount = 0;         // list pages to read
  int pagesRead = 0;         // list pages read so far (well or not)
  bool finished = false;     // every list page was asked for
  // Why the listing is not whole (UTF-8: "list page 3 of 200 answered 503"); one line each.
  std::vector<std::string> problems;
};

// The totals of a run.
struct ArchiveTotals {
  std::size_t listed = 0;  // recordings listed (and so to be in the folder)
  std::size_t saved = 0;
  std::size_t present = 0;
  std::size_t failed = 0;
  std::size_t gone = 0;
  std::size_t stopped = 0;
  std::uint64_t bytesReceived = 0;  // audio bytes received in this run
};

// Told what a run does, on the thread that drives it. Indexes count items in Items().
class ArchiveObserver {
 public:
  virtual ~ArchiveObserver() = default;
  // The profile page was read, or another list page was.
  virtual void OnListing(const ListingStatus& listing) { static_cast<void>(listing); }
  // A new item: listed, or (at the end) gone.
  virtual void OnItemAdded(std::size_t index, const ArchiveItem& item) {
    static_cast<void>(index);
    static_cast<void>(item);
  }
  // An item moved to another state, or its download progressed.
  virtual void OnItemChanged(std::size_t index, const ArchiveItem& item) {
    static_cast<void>(index);
    static_cast<void>(item);
  }
  // An item ended (present, saved, failed, stopped or gone); comes after OnItemChanged.
  virtual void OnItemEnded(std::size_t index, const ArchiveItem& item) {
    static_cast<void>(index);
    static_cast<void>(item);
  }
  // The run is over: every item ended, or the run was stopped.
  virtual void OnFinished(const ArchiveTotals& totals) { static_cast<void>(totals); }
};

// One archive run: lists the user's recordings (the profile page, then the list pages one after
// another), skips those whose files are complete in the folder, reads the other song pages and
// downloads their audio (at most `jobs` of each at once) into NAME.part, resumed, retried, tagged,
// and renamed to NAME when whole; each end is a line in the folder's index. All its requests share
// one session of the transfer engine.
//
// Driving: Start, then Step until it returns false (Run does both). All members are called on the
// thread that drives it, except RequestStop, which any thread may call.
class ArchiveRun {
 public:
  ArchiveRun(ArchiveOptions options, ArchiveObserver* observer = nullptr);
  ~ArchiveRun();
  ArchiveRun(const ArchiveRun&) = delete;
  ArchiveRun& operator=(const ArchiveRun&) = delete;

  // Creates the folder, reads its index and opens it for appending; false, with the reason
  // (UTF-8), when the folder or its index cannot be used.
  bool Start(std::string* error);
  // Moves the run on, waiting at most maxWait; false once the run is over.
  bool Step(std::chrono::milliseconds maxWait);
  // Start, then Step until over; false when it could not start.
  bool Run(std::string* error);

  // Asks the run to stop (any thread): the next Step cancels every request, keeps the partial
  // downloads, ends the running items as kStopped and ends the run.
  void RequestStop();
  bool StopRequested() const { return stop_; }
  // Pause: running downloads stop and keep their partial data; nothing new starts until Resume.
  void Pause();
  void Resume();
  bool Paused() const { return paused_; }
  // Queues a failed item again.
  void Retry(std::size_t index);
  // Caps the total download rate (bytes a second; 0: none).
  void SetMaxBytesPerSecond(std::uint64_t bytesPerSecond);

  const std::vector<ArchiveItem>& Items() const { return items_; }
  const ListingStatus& Listing() const { return listing_; }
  ArchiveTotals Totals() const;
  // True when the listing was read whole and every listed recording is in the folder.
  bool Complete() const;
  // The number of connections its session opened so far.
  std::uint64_t ConnectionsOpened() const;

 private:
  enum class TaskKind { kProfile, kListPage, kSongPage, kAudio };
  struct Task {
    TaskKind kind;
    std::size_t item = 0;  // song pages and audio
    int page = 0;          // list pages
  };

  void Schedule();
  void StartListingRequest();
  void StartSongPage(std::size_t index);
  void StartAudio(std::size_t index);
  void Finish(net::TransferId id);
  void FinishListing(const Task& task, net::TransferResult result);
  void FinishSongPage(std::size_t index, net::TransferResult result);
  void FinishAudio(std::size_t index, PartFile& part, net::TransferResult result);
  void ReadProfile(const net::TransferResult& result);
  void ReadListPage(int page, const net::TransferResult& result);
  void AddListed(const ListRecord& record);
  // Adds an item with its own state beside it, tells the observer, and gives its index.
  std::size_t AddItem(ArchiveItem item, ItemState resumeAs, std::string validator);
  void MarkGone();
  void SaveWhole(std::size_t index, PartFile& part);
  void Fail(std::size_t index, std::string reason);
  void Change(std::size_t index, ItemState state);
  void End(std::size_t index, ItemState state);
  bool RetryLater(std::size_t index, const net::TransferResult& result);
  bool Record(std::size_t index, EntryStatus status);
  void StopEverything(ItemState endState);
  // The path of a file in the folder, by its UTF-8 name.
  std::filesystem::path PathOf(const std::string& name) const;
  std::optional<std::chrono::steady_clock::time_point> NextDue() const;
  bool Over() const;

  ArchiveOptions options_;
  ArchiveObserver* observer_;
  std::unique_ptr<net::Session> session_;
  std::map<net::TransferId, Task> tasks_;
  std::map<net::TransferId, std::shared_ptr<PartFile>> parts_;

  std::map<std::string, IndexEntry> index_;  // by share id
  IndexWriter writer_;
  FolderNames names_;
  std::map<std::string, std::size_t> byShareId_;

  std::vector<ArchiveItem> items_;
  // Per item, beside items_: its play address, when a retry is due and what it leads back to.
  std::vector<std::string> playUrls_;
  std::vector<std::chrono::steady_clock::time_point> dueAt_;
  std::vector<ItemState> resumeAs_;
  std::vector<std::string> validators_;  // of the audio a partial file holds the start of
  std::deque<std::size_t> songPageQueue_;
  std::deque<std::size_t> audioQueue_;

  ListingStatus listing_;
  bool profileRead_ = false;
  bool worksAnnounced_ = false;
  int nextPage_ = 1;
  int listingRetries_ = 0;
  bool listingRunning_ = false;
  std::optional<std::chrono::steady_clock::time_point> listingDueAt_;
  bool goneMarked_ = false;

  std::size_t resolving_ = 0;
  std::size_t downloading_ = 0;
  std::uint64_t bytesReceived_ = 0;
  std::atomic<bool> stop_{false};
  bool paused_ = false;
  bool finished_ = false;
};

}  // namespace singrove::archive
