// The way of one recording through a run: listed (or found present, or gone), its song page, its
// audio, its file finished beside the transfers, its end recorded in the index and told.
#include <system_error>

#include "archive/ArchiveRun.h"
#include "archive/RetryPolicy.h"
#include "platform/files/LongPaths.h"
#include "service/Addresses.h"
#include "service/Pages.h"
#include "service/SingerName.h"
#include "text/Gbk.h"

namespace singrove::archive {
namespace {

using Clock = std::chrono::steady_clock;

// What the run does once an index line is on the disk, beside ending the item in a state (the
// state's own number).
constexpr int kBinding = -1;    // the item's audio may start
constexpr int kFinishing = -2;  // its file was finished: saved, or failed
constexpr int kGoneLine = -3;   // it was already ended as gone: tell the observer
constexpr int kAddedLine = -4;  // a present file's line that adds what it lacked

bool Succeeded(const net::TransferResult& result) {
  return result.Done() && result.Status() >= 200 && result.Status() <= 299;
}

}  // namespace

void ArchiveRun::AddListed(const ListRecord& record) {
  const std::string shareId = GbkToUtf8(record.shareId);
  if (byShareId_.contains(shareId)) return;  // listed again on a later page: the list moved on
  ArchiveItem item;
  item.shareId = shareId;
  item.title = GbkToUtf8(record.title);
  item.songPage = GbkToUtf8(SongPageAddress(record.shareId));
  item.comments = record.comments;
  item.plays = record.plays;
  item.file = folder_.NameFor(shareId, record.title, record.shareId);
  const IndexEntry* known = folder_.Known(shareId);
  const std::size_t index =
      AddRecording(std::move(item), ItemState::kQueued, known ? known->validator : std::string());
  // A file complete in the folder, by its recorded size (and digest, when asked), is kept as it is
  // without a request.
  if (known && folder_.Whole(*known, options_.verify)) {
    ArchiveItem& present = recordings_[index].item;
    recordings_[index].extrasMissing = !known->playingSeconds || !known->track;
    present.bytes = known->bytes;
    present.reason = known->reason;
    if (known->status == EntryStatus::kGone) {
      RecordThenEnd(index, EntryStatus::kSaved, static_cast<int>(ItemState::kPresent));
    } else {
      End(index, ItemState::kPresent);
    }
    return;
  }
  Bind(index);
  songPageQueue_.push_back(index);
}

std::size_t ArchiveRun::AddRecording(ArchiveItem item, ItemState resumeAs, std::string validator) {
  const std::size_t index = recordings_.size();
  byShareId_[item.shareId] = index;
  ended_ += Ended(item.state) ? 1 : 0;
  recordings_.push_back(
      {.item = std::move(item), .resumeAs = resumeAs, .validator = std::move(validator)});
  if (observer_) observer_->OnItemAdded(index, recordings_[index].item);
  return index;
}

void ArchiveRun::Bind(std::size_t index) {
  // The name is bound to the recording in the index before a partial file of it exists, so a
  // later run resumes that file for this recording only. Bound while listed, it is on the disk
  // long before the audio's turn comes.
  Recording& recording = recordings_[index];
  if (folder_.Binds(recording.item.shareId, recording.item.file)) {
    recording.binding = Binding::kBound;
    return;
  }
  recording.binding = Binding::kAsked;
  disk_->Record(index, kBinding,
                folder_.Record(recording.item, EntryStatus::kFailed, recording.validator));
}

void ArchiveRun::MarkGone() {
  goneMarked_ = true;
  folder_.Read(true);
  GiveTracks();
  if (!listing_.Status().problems.empty()) return;  // a recording on a page not read is not gone
  const std::size_t kept = folder_.KeptCount();
  const std::size_t listed = byShareId_.size();
  if (!options_.acceptListing && kept > 0 &&
      (listing_.Status().worksCount == 0 || listed * 2 < kept)) {
    suspicious_ = true;
    return;
  }
  for (const IndexEntry& entry : folder_.Unlisted(byShareId_)) {
    ArchiveItem item{.shareId = entry.shareId,
                     .title = entry.title,
                     .songPage = entry.songPage,
                     .comments = entry.comments,
                     .plays = entry.plays,
                     .file = entry.file,
                     .state = ItemState::kGone,
                     .bytes = entry.bytes,
                     .reason = entry.reason,
                     .goneBefore = entry.status == EntryStatus::kGone};
    const std::size_t index = AddRecording(std::move(item), ItemState::kGone, std::string());
    if (entry.status != EntryStatus::kGone) {
      disk_->Record(index, kGoneLine,
                    folder_.Record(recordings_[index].item, EntryStatus::kGone, std::string()));
    } else if (observer_) {
      observer_->OnItemEnded(index, recordings_[index].item);
    }
  }
}

void ArchiveRun::GiveTracks() {
  std::vector<std::string> listing;
  for (const Recording& recording : recordings_) listing.push_back(recording.item.shareId);
  folder_.GiveTracks(listing);
  tracksGiven_ = true;
  for (std::size_t k = 0; k < recordings_.size(); ++k) {
    if (recordings_[k].item.state == ItemState::kPresent) CompletePresent(k);
  }
  FinishWaiting();
}

void ArchiveRun::CompletePresent(std::size_t index) {
  const ArchiveItem& item = recordings_[index].item;
  const IndexEntry* known = folder_.Known(item.shareId);
  const bool retag = options_.retag && options_.tags;
  if (!known || (!recordings_[index].extrasMissing && !retag)) return;
  std::optional<RecordingTags> tags;
  if (retag) tags = TagsOf(item);
  // Its status and time stay; the file is read beside the transfers.
  disk_->Complete(index, kAddedLine, folder_.PathOf(item.file), std::move(tags), *known);
}

RecordingTags ArchiveRun::TagsOf(const ArchiveItem& item) const {
  const IndexEntry* known = folder_.Known(item.shareId);
  return {.title = item.title,
          .singer = SingerNameUtf8(listing_.Status().profileTitle, options_.uid),
          .track = known ? known->track : std::nullopt,
          .songPage = item.songPage};
}

void ArchiveRun::FinishWaiting() {
  const std::vector<std::size_t> waiting = std::move(waitingFinish_);
  waitingFinish_.clear();
  for (const std::size_t index : waiting) FinishWhole(index);
}

void ArchiveRun::FinishWhole(std::size_t index) {
  Recording& recording = recordings_[index];
  ArchiveItem& item = recording.item;
  FileToFinish file{.part = std::move(recording.whole),
                    .sha256 = std::move(recording.wholeSha256),
                    .partial = folder_.PartialPathOf(item.file),
                    .target = folder_.PathOf(item.file),
                    .tags = options_.tags,
                    .recording = TagsOf(item)};
  disk_->Finish(index, kFinishing, std::move(file),
                folder_.Record(item, EntryStatus::kFailed, recording.validator));
}

void ArchiveRun::FinishSongPage(std::size_t index, net::TransferResult result) {
  --resolving_;
  Recording& recording = recordings_[index];
  if (result.outcome == net::TransferOutcome::kCancelled) {
    if (stop_) {
      End(index, ItemState::kStopped);
    } else {
      songPageQueue_.push_front(index);
      Change(index, ItemState::kQueued);
    }
    return;
  }
  if (!Succeeded(result)) {
    recording.resumeAs = ItemState::kQueued;
    if (!RetryLater(index, result)) Fail(index, FailureReason(result, "the song page"));
    return;
  }
  const Text playUrl = ReadPlayUrl(PageWithoutBreaks(PageTextOf(result.body)));
  if (playUrl.empty()) {
    Fail(index, "the song page names no play address");
    return;
  }
  recording.playUrl = playUrl;
  recording.item.retries = 0;
  audioQueue_.push_back(index);
  Change(index, ItemState::kWaiting);
}

void ArchiveRun::FinishAudio(std::size_t index, const std::shared_ptr<PartFile>& part,
                             net::TransferResult result) {
  --downloading_;
  bytesReceived_ += result.received;
  Recording& recording = recordings_[index];
  recording.item.received = part->Held();
  // The audio whose start the partial file now holds: a resume asks for the rest of it only.
  if (!part->Discarded() && (result.Status() == 200 || result.Status() == 206)) {
    recording.validator = result.head.Header("ETag").value_or(
        result.head.Header("Last-Modified").value_or(std::string()));
  }
  if (result.outcome == net::TransferOutcome::kCancelled) {
    part->Close();
    if (!stop_) {  // paused: downloaded again from where it stopped
      audioQueue_.push_front(index);
      Change(index, ItemState::kWaiting);
    } else if (!recording.validator.empty()) {
      // The next run resumes the same audio.
      RecordThenEnd(index, EntryStatus::kFailed, static_cast<int>(ItemState::kStopped));
    } else {
      End(index, ItemState::kStopped);
    }
    return;
  }
  if (Succeeded(result) && !part->Discarded()) {
    if (part->Held() == 0) {
      part->Close();
      Fail(index, "the audio came back empty");
      return;
    }
    // Finished beside the transfers once its track number is known; the item ends once its line
    // is on the disk.
    recording.item.reason.clear();
    if (tracksGiven_ || stop_) {
      recording.whole = part;
      FinishWhole(index);
      return;
    }
    // Closed while it waits (flushed once finished): many may wait on a long listing.
    recording.wholeSha256 = part->Close(false);
    if (recording.wholeSha256.empty()) {
      Fail(index, "the file '" + recording.item.file + std::string(kPartialExtension) +
                      "' cannot be written whole");
      return;
    }
    waitingFinish_.push_back(index);
    return;
  }
  part->Close();
  if (part->Held() == 0) {  // nothing to resume from
    std::error_code ignored;
    std::filesystem::remove(SystemPath(folder_.PartialPathOf(recording.item.file)), ignored);
  }
  recording.resumeAs = ItemState::kWaiting;
  if (!RetryLater(index, result)) Fail(index, FailureReason(result, "the audio"));
}

void ArchiveRun::TakeDiskWork() {
  for (const DiskWorkers::Done& done : disk_->Take()) TakeDone(done);
}

void ArchiveRun::TakeDone(const DiskWorkers::Done& done) {
  folder_.Remember(done.entry, done.written);
  Recording& recording = recordings_[done.item];
  ArchiveItem& item = recording.item;
  if (done.written) recording.binding = Binding::kBound;
  switch (done.purpose) {
    case kBinding:
      if (!done.written) recording.binding = Binding::kFailed;
      return;
    case kGoneLine:
      if (observer_) observer_->OnItemEnded(done.item, item);
      return;
    case kAddedLine:
      item.bytes = done.entry.bytes;
      return;
    case kFinishing:
      item.reason = done.fileReason;
      if (!done.finished) {
        End(done.item, ItemState::kFailed);
      } else if (!done.written) {
        Fail(done.item, "saved, but the index cannot be written");
      } else {
        item.bytes = done.entry.bytes;
        item.received = done.entry.bytes;
        End(done.item, ItemState::kSaved);
      }
      return;
    default:
      End(done.item, static_cast<ItemState>(done.purpose));
  }
}

bool ArchiveRun::RetryLater(std::size_t index, const net::TransferResult& result) {
  Recording& recording = recordings_[index];
  const std::optional<std::chrono::milliseconds> delay =
      RetryDelay(result, recording.item.retries + 1);
  if (!delay) return false;
  ++recording.item.retries;
  recording.dueAt = Clock::now() + *delay;
  Change(index, ItemState::kRetryWaiting);
  return true;
}

void ArchiveRun::Fail(std::size_t index, std::string reason) {
  recordings_[index].item.reason = std::move(reason);
  RecordThenEnd(index, EntryStatus::kFailed, static_cast<int>(ItemState::kFailed));
}

void ArchiveRun::RecordThenEnd(std::size_t index, EntryStatus status, int endAs) {
  const Recording& recording = recordings_[index];
  disk_->Record(index, endAs, folder_.Record(recording.item, status, recording.validator));
}

void ArchiveRun::Change(std::size_t index, ItemState state) {
  const ItemState before = recordings_[index].item.state;
  if (Ended(before) != Ended(state)) Ended(state) ? ++ended_ : --ended_;
  if ((before == ItemState::kRetryWaiting) != (state == ItemState::kRetryWaiting)) {
    state == ItemState::kRetryWaiting ? ++retryWaiting_ : --retryWaiting_;
  }
  recordings_[index].item.state = state;
  if (observer_) observer_->OnItemChanged(index, recordings_[index].item);
}

void ArchiveRun::End(std::size_t index, ItemState state) {
  Change(index, state);
  if (observer_) observer_->OnItemEnded(index, recordings_[index].item);
}

}  // namespace singrove::archive
