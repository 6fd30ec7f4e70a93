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

#include "archive/ArchiveFolder.h"
#include "archive/ArchiveItem.h"
#include "archive/ArchiveListing.h"
#include "archive/DiskWorkers.h"
#include "archive/PartFile.h"
#include "platform/net/Session.h"
#include "service/ListRecords.h"

namespace singrove::archive {

// What an archive run is asked to do.
struct ArchiveOptions {
  std::string uid;               // the user id: digits and the minus sign
  std::filesystem::path folder;  // created when missing
  int jobs = 3;                  // at most this many song pages, and as many downloads, at once
  bool tags = true;              // write the recording's tags (RecordingTags) into each saved file
  // Write the tags anew into the listed files saved before (with tags only), each on a copy
  // renamed over it.
  bool retag = false;
  bool verify = false;  // check the SHA-256 of files already there; fetch again on mismatch
  std::uint64_t maxBytesPerSecond = 0;  // the total download rate; 0: no cap
  // Marks the unlisted recordings gone even when the listing looks wrong (see Suspicious).
  bool acceptListing = false;
};

inline constexpr int kFewestJobs = 1;
inline constexpr int kMostJobs = 8;

// The totals of a run.
struct ArchiveTotals {
  std::size_t listed = 0;  // recordings listed (and so to be in the folder)
  std::size_t saved = 0;
  std::size_t present = 0;
  std::size_t failed = 0;
  std::size_t gone = 0;
  std::size_t stopped = 0;
  std::uint64_t bytesReceived = 0;  // audio bytes received in this run
  // The listing, read whole, looked wrong, and nothing was marked gone (see Suspicious).
  bool suspicious = false;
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
// one session of the transfer engine; the disk work (finishing files, index lines) runs beside
// them on threads of its own, and an end is told only once its line is on the disk.
//
// Driving: Start, then Step until it returns false (Run does both). All members are called on the
// thread that drives it, except RequestStop, which any thread may call.
class ArchiveRun {
  // Whether the index binds a recording's file name to it, on the disk: its audio starts only
  // then, so that a power cut never leaves a partial file that no line names.
  enum class Binding { kAsked, kBound, kFailed };
  // One recording of the run: what observers see of it, and the run's own state of it.
  struct Recording {
    ArchiveItem item;
    std::string playUrl{};
    std::chrono::steady_clock::time_point dueAt{};  // when its retry is due
    ItemState resumeAs = ItemState::kQueued;        // what the retry leads back to
    std::string validator;  // of the audio its partial file holds the start of
    Binding binding = Binding::kAsked;
    std::shared_ptr<PartFile> whole{};  // its download, whole, to be finished
    std::string wholeSha256{};          // of its download once closed to wait for its track number
    bool extrasMissing = false;         // present, and its line lacks a duration or a track
  };

 public:
  // The run's items, in the order they were added, as a read-only list.
  class ItemList {
   public:
    class Iterator {
     public:
      using value_type = ArchiveItem;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      const ArchiveItem& operator*() const { return at_->item; }
      const ArchiveItem* operator->() const { return &at_->item; }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++at_;
        return before;
      }
      bool operator==(const Iterator& other) const = default;

     private:
      friend class ItemList;
      explicit Iterator(const Recording* at) : at_(at) {}
      const Recording* at_ = nullptr;
    };

    std::size_t size() const { return recordings_->size(); }
    bool empty() const { return recordings_->empty(); }
    const ArchiveItem& operator[](std::size_t index) const { return (*recordings_)[index].item; }
    // The item at index, checked as std::vector::at checks it.
    const ArchiveItem& at(std::size_t index) const { return recordings_->at(index).item; }
    Iterator begin() const { return Iterator(recordings_->data()); }
    Iterator end() const { return Iterator(recordings_->data() + recordings_->size()); }

   private:
    friend class ArchiveRun;
    explicit ItemList(const std::vector<Recording>* recordings) : recordings_(recordings) {}
    const std::vector<Recording>* recordings_;
  };

  ArchiveRun(ArchiveOptions options, ArchiveObserver* observer = nullptr);
  ~ArchiveRun();
  ArchiveRun(const ArchiveRun&) = delete;
  ArchiveRun& operator=(const ArchiveRun&) = delete;

  // Creates the folder, opens its index for appending and starts reading it (beside the listing);
  // false, with the reason (UTF-8), when the folder or its index cannot be used.
  bool Start(std::string* error);
  // Moves the run on, waiting at most maxWait; false once the run is over.
  bool Step(std::chrono::milliseconds maxWait);
  // Start, then Step until over; false when it could not start.
  bool Run(std::string* error);

  // Asks the run to stop (any thread): the next Step cancels every request, keeps the partial
  // downloads, ends the running items as kStopped, waits for the disk work and ends the run.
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

  // The items so far, by the indexes the observer is told.
  ItemList Items() const { return ItemList(&recordings_); }
  const ListingStatus& Listing() const { return listing_.Status(); }
  ArchiveTotals Totals() const;
  // True when the listing was read whole, did not look wrong, and every listed recording is in the
  // folder.
  bool Complete() const;
  // True when the listing, read whole, looked wrong and so nothing was marked gone: it held fewer
  // than half of the user's recordings that the index holds and are not gone, or the profile
  // announced no works while the index holds some (unless the options accept the listing).
  bool Suspicious() const { return suspicious_; }
  // The folder's index entries as its file holds them now, in order of first line (as ReadIndex
  // gives them); null when that is not known (the index was not read, or a line failed).
  const std::vector<IndexEntry>* IndexEntries() const { return folder_.Written(); }
  // The number of connections its session opened so far.
  std::uint64_t ConnectionsOpened() const;

 private:
  enum class TaskKind { kListing, kSongPage, kAudio };
  struct Task {
    TaskKind kind;
    std::size_t item = 0;  // song pages and audio
  };
  void Schedule();
  // One pass: waits at most maxWait for the transfers, the disk work or the next retry, and
  // takes what ended.
  void Pass(std::chrono::milliseconds maxWait);
  void StartListingRequest();
  void StartSongPage(std::size_t index);
  void StartAudio(std::size_t index);
  void Finish(net::TransferId id);
  void FinishListing(net::TransferResult result);
  // Reads the list pages that answered, once the next page's request is on its way.
  void ReadListPages();
  // True once every list page answered and was read.
  bool ListingRead() const;
  void FinishSongPage(std::size_t index, net::TransferResult result);
  void FinishAudio(std::size_t index, const std::shared_ptr<PartFile>& part,
                   net::TransferResult result);
  void AddListed(const ListRecord& record);
  // Adds the records listed while the folder was read, once it is (wait: waits for it).
  void AddWaitingRecords(bool wait);
  // Adds a recording, tells the observer, and gives its index.
  std::size_t AddRecording(ArchiveItem item, ItemState resumeAs, std::string validator);
  void Bind(std::size_t index);
  void MarkGone();
  // Once the listing is over: gives the listed recordings their track numbers, and the present
  // ones the line that adds what their lines lack (and their tags anew, when asked).
  void GiveTracks();
  void CompletePresent(std::size_t index);
  // Finishes the downloads that came whole and wait for their track numbers.
  void FinishWaiting();
  void FinishWhole(std::size_t index);
  RecordingTags TagsOf(const ArchiveItem& item) const;
  void TakeDiskWork();
  void TakeDone(const DiskWorkers::Done& done);
  void Fail(std::size_t index, std::string reason);
  // Writes the item's line; then (once it is on the disk) ends it as endAs.
  void RecordThenEnd(std::size_t index, EntryStatus status, int endAs);
  void Change(std::size_t index, ItemState state);
  void End(std::size_t index, ItemState state);
  bool RetryLater(std::size_t index, const net::TransferResult& result);
  void StopEverything();
  std::optional<std::chrono::steady_clock::time_point> NextDue() const;
  bool Over() const;

  ArchiveOptions options_;
  ArchiveObserver* observer_;
  ArchiveFolder folder_;
  ArchiveListing listing_;
  std::unique_ptr<net::Session> session_;
  // After the session: its threads end first, and may wake it until then.
  std::unique_ptr<DiskWorkers> disk_;
  std::map<net::TransferId, Task> tasks_;
  std::map<net::TransferId, std::shared_ptr<PartFile>> parts_;
  std::map<std::string, std::size_t> byShareId_;
  std::vector<ArchiveListing::ListPage> unreadPages_;  // answered, not read yet
  bool listingChanged_ = false;                        // not told yet
  std::vector<ListRecord> waitingRecords_;             // listed before the folder was read
  std::vector<std::size_t> waitingFinish_;  // whole downloads waiting for their track numbers
  bool tracksGiven_ = false;

  std::vector<Recording> recordings_;
  std::deque<std::size_t> songPageQueue_;
  std::deque<std::size_t> audioQueue_;

  bool goneMarked_ = false;
  bool suspicious_ = false;
  std::size_t ended_ = 0;         // recordings in an end state
  std::size_t retryWaiting_ = 0;  // recordings waiting for a retry
  std::size_t resolving_ = 0;
  std::size_t downloading_ = 0;
  std::uint64_t bytesReceived_ = 0;
  std::atomic<bool> stop_{false};
  bool stopping_ = false;
  bool paused_ = false;
  bool finished_ = false;
};

}  // namespace singrove::archive
