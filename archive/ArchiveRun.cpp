#include "archive/ArchiveRun.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "archive/RetryPolicy.h"
#include "archive/WindowRequests.h"
#include "platform/digest/Sha256.h"
#include "platform/files/DurableFile.h"
#include "platform/files/FileNames.h"
#include "platform/tags/Mp4Tags.h"
#include "service/Addresses.h"
#include "service/Markers.h"
#include "service/Pages.h"
#include "text/Gbk.h"
#include "text/Primitives.h"

namespace singrove::archive {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kUnfinished = "unfinished";
constexpr std::string_view kUntagged = "untagged";

bool Succeeded(const net::TransferResult& result) {
  return result.Done() && result.Status() >= 200 && result.Status() <= 299;
}

// The size of a regular file, or nothing.
std::optional<std::uint64_t> FileSize(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

}  // namespace

ArchiveRun::ArchiveRun(ArchiveOptions options, ArchiveObserver* observer)
    : options_(std::move(options)), observer_(observer) {}

ArchiveRun::~ArchiveRun() = default;

fs::path ArchiveRun::PathOf(const std::string& name) const {
  return options_.folder / PathOfUtf8(name);
}

bool ArchiveRun::Start(std::string* error) {
  std::error_code code;
  fs::create_directories(options_.folder, code);
  if (!fs::is_directory(options_.folder, code)) {
    *error = "the folder '" + Utf8OfPath(options_.folder) + "' cannot be made or is no folder";
    return false;
  }
  const fs::path indexFile = options_.folder / kIndexFileName;
  for (IndexEntry& entry : ReadIndex(indexFile).entries) {
    if (!entry.file.empty()) names_.Take(entry.file);
    index_.emplace(entry.shareId, std::move(entry));
  }
  // Names in the folder that the index does not know stay someone else's; a partial download
  // keeps the name it is the partial of.
  for (const auto& file : fs::directory_iterator(options_.folder, code)) {
    std::string name = Utf8OfPath(file.path().filename());
    if (name.ends_with(kPartialExtension)) name.resize(name.size() - kPartialExtension.size());
    names_.Take(name);
  }
  if (!writer_.Open(indexFile)) {
    *error = "the index '" + Utf8OfPath(indexFile) + "' cannot be written";
    return false;
  }
  session_ = net::Session::Create(
      {.handEventsToWindow = false, .maxBytesPerSecond = options_.maxBytesPerSecond});
  if (!session_) {
    *error = "the network library could not be started";
    return false;
  }
  return true;
}

bool ArchiveRun::Run(std::string* error) {
  if (!Start(error)) return false;
  while (Step(std::chrono::milliseconds(100))) {
  }
  return true;
}

void ArchiveRun::RequestStop() {
  stop_ = true;
  if (session_) session_->Wake();
}

void ArchiveRun::SetMaxBytesPerSecond(std::uint64_t bytesPerSecond) {
  options_.maxBytesPerSecond = bytesPerSecond;
  if (session_) session_->SetMaxBytesPerSecond(bytesPerSecond);
}

std::uint64_t ArchiveRun::ConnectionsOpened() const {
  return session_ ? session_->ConnectionsOpened() : 0;
}

bool ArchiveRun::Step(std::chrono::milliseconds maxWait) {
  if (finished_) return false;
  if (stop_) {
    StopEverything(ItemState::kStopped);
  } else {
    Schedule();
    if (!Over()) {
      std::chrono::milliseconds wait = maxWait;
      if (const auto due = NextDue()) {
        const auto untilDue =
            std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now());
        wait = std::clamp(untilDue, std::chrono::milliseconds(0), maxWait);
      }
      if (session_->RunningCount() > 0 || !tasks_.empty()) {
        for (const net::TransferId id : session_->Step(wait)) Finish(id);
      } else if (wait.count() > 0) {
        std::this_thread::sleep_for(wait);
      }
      Schedule();
    }
  }
  if (!Over() && !stop_) return true;
  if (stop_) StopEverything(ItemState::kStopped);
  finished_ = true;
  if (observer_) observer_->OnFinished(Totals());
  return false;
}

bool ArchiveRun::Over() const {
  if (stop_) return tasks_.empty();
  const bool listingOver = listing_.finished && !listingRunning_ && goneMarked_;
  if (!listingOver || !tasks_.empty()) return false;
  for (const ArchiveItem& item : items_) {
    if (!Ended(item.state)) return false;
  }
  return true;
}

std::optional<Clock::time_point> ArchiveRun::NextDue() const {
  std::optional<Clock::time_point> next = listingRunning_ ? std::nullopt : listingDueAt_;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].state == ItemState::kRetryWaiting && (!next || dueAt_[k] < *next)) {
      next = dueAt_[k];
    }
  }
  return next;
}

void ArchiveRun::Schedule() {
  const Clock::time_point now = Clock::now();
  for (std::size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].state != ItemState::kRetryWaiting || dueAt_[k] > now) continue;
    const ItemState next = resumeAs_[k];
    (next == ItemState::kQueued ? songPageQueue_ : audioQueue_).push_back(k);
    Change(k, next);
  }
  if (paused_) return;
  if (!listing_.finished && !listingRunning_ && (!listingDueAt_ || *listingDueAt_ <= now)) {
    StartListingRequest();
  }
  if (listing_.finished && !listingRunning_ && !goneMarked_) MarkGone();
  const auto jobs = static_cast<std::size_t>(options_.jobs);
  while (resolving_ < jobs && !songPageQueue_.empty()) {
    const std::size_t index = songPageQueue_.front();
    songPageQueue_.pop_front();
    if (items_[index].state == ItemState::kQueued) StartSongPage(index);
  }
  while (downloading_ < jobs && !audioQueue_.empty()) {
    const std::size_t index = audioQueue_.front();
    audioQueue_.pop_front();
    if (items_[index].state == ItemState::kWaiting) StartAudio(index);
  }
}

void ArchiveRun::StartListingRequest() {
  const Text uid = Gbk(options_.uid);
  Task task{.kind = profileRead_ ? TaskKind::kListPage : TaskKind::kProfile, .page = nextPage_};
  const Text url = profileRead_ ? ListPageAddress(nextPage_, uid) : ProfilePageAddress(uid);
  tasks_[session_->Start(PageRequest(url))] = task;
  listingRunning_ = true;
  listingDueAt_.reset();
}

void ArchiveRun::StartSongPage(std::size_t index) {
  tasks_[session_->Start(PageRequest(Gbk(items_[index].songPage)))] = {TaskKind::kSongPage, index};
  ++resolving_;
  Change(index, ItemState::kResolving);
}

void ArchiveRun::StartAudio(std::size_t index) {
  ArchiveItem& item = items_[index];
  // The name is bound to the recording in the index before a partial file of it exists, so a
  // later run resumes that file for this recording only.
  const auto known = index_.find(item.shareId);
  if ((known == index_.end() || known->second.file != item.file) &&
      !Record(index, EntryStatus::kFailed)) {
    Fail(index, "the index cannot be written");
    return;
  }
  const std::shared_ptr<PartFile> part =
      PartFile::Open(PathOf(item.file + std::string(kPartialExtension)));
  if (!part) {
    Fail(index, "the file '" + item.file + std::string(kPartialExtension) + "' cannot be written");
    return;
  }
  net::TransferRequest request = AudioRequest(playUrls_[index]);
  request.heldBytes = part->Held();
  if (request.heldBytes > 0) request.validator = validators_[index];
  request.sink = part;
  request.onProgress = [this, index, part](const net::TransferProgress& progress) {
    ArchiveItem& changed = items_[index];
    changed.received = part->Held();
    if (progress.announced && !part->Discarded()) {
      changed.size = progress.offset + *progress.announced;
    }
    if (observer_) observer_->OnItemChanged(index, changed);
  };
  const net::TransferId id = session_->Start(std::move(request));
  part->Attach(session_.get(), id);
  tasks_[id] = {TaskKind::kAudio, index};
  parts_[id] = part;
  ++downloading_;
  item.received = part->Held();
  Change(index, ItemState::kDownloading);
}

void ArchiveRun::Finish(net::TransferId id) {
  const auto found = tasks_.find(id);
  if (found == tasks_.end()) return;
  const Task task = found->second;
  tasks_.erase(found);
  std::optional<net::TransferResult> result = session_->Take(id);
  if (!result) return;
  switch (task.kind) {
    case TaskKind::kProfile:
    case TaskKind::kListPage:
      FinishListing(task, std::move(*result));
      break;
    case TaskKind::kSongPage:
      FinishSongPage(task.item, std::move(*result));
      break;
    case TaskKind::kAudio: {
      const std::shared_ptr<PartFile> part = parts_[id];
      parts_.erase(id);
      FinishAudio(task.item, *part, std::move(*result));
      break;
    }
  }
}

void ArchiveRun::FinishListing(const Task& task, net::TransferResult result) {
  listingRunning_ = false;
  const bool ok = Succeeded(result);
  if (result.outcome == net::TransferOutcome::kCancelled) {
    listingDueAt_ = Clock::now();  // paused: asked again on resume
    return;
  }
  if (!ok) {
    if (const auto delay = RetryDelay(result, listingRetries_ + 1)) {
      ++listingRetries_;
      listingDueAt_ = Clock::now() + *delay;
      return;
    }
  }
  listingRetries_ = 0;
  if (task.kind == TaskKind::kProfile) {
    profileRead_ = true;
    if (ok) {
      ReadProfile(result);
    } else {
      listing_.problems.push_back(FailureReason(result, "the profile page"));
    }
    listing_.finished = !ok || listing_.pageCount == 0;
  } else {
    ++listing_.pagesRead;
    if (ok) {
      ReadListPage(task.page, result);
    } else {
      listing_.problems.push_back(FailureReason(
          result,
          "list page " + std::to_string(task.page) + " of " + std::to_string(listing_.pageCount)));
    }
    ++nextPage_;
    listing_.finished = nextPage_ > listing_.pageCount;
  }
  if (observer_) observer_->OnListing(listing_);
}

void ArchiveRun::ReadProfile(const net::TransferResult& result) {
  const Text page = PageWithoutBreaks(PageTextOf(result.body));
  listing_.profileTitle = GbkToUtf8(ReadProfileTitle(page));
  worksAnnounced_ = LocateText(page, WorksCountMarkers().left) > 0;
  listing_.worksCount = ReadWorksCount(page);
  listing_.pageCount = ListPageCount(listing_.worksCount);
  if (!worksAnnounced_) {
    listing_.problems.push_back("the profile page of user " + options_.uid +
                                " announces no number of works");
  }
}

void ArchiveRun::ReadListPage(int page, const net::TransferResult& result) {
  const std::vector<ListRecord> records =
      ReadListRecords(PageWithoutBreaks(PageTextOf(result.body)));
  if (records.empty()) {
    listing_.problems.push_back("list page " + std::to_string(page) + " of " +
                                std::to_string(listing_.pageCount) + " lists no recordings");
  }
  for (const ListRecord& record : records) AddListed(record);
}

void ArchiveRun::AddListed(const ListRecord& record) {
  const std::string shareId = GbkToUtf8(record.shareId);
  if (byShareId_.contains(shareId)) return;  // listed again on a later page: the list moved on
  ArchiveItem item;
  item.shareId = shareId;
  item.title = GbkToUtf8(record.title);
  item.songPage = GbkToUtf8(SongPageAddress(record.shareId));
  item.comments = record.comments;
  item.plays = record.plays;
  const auto known = index_.find(shareId);
  item.file = known != index_.end() && !known->second.file.empty()
                  ? known->second.file
                  : names_.Give(FileStem(record.title, record.shareId));
  const std::size_t index =
      AddItem(std::move(item), ItemState::kQueued,
              known != index_.end() ? known->second.validator : std::string());

  // A file complete in the folder, by its recorded size (and digest, when asked), is kept as it is
  // without a request.
  if (known != index_.end() && known->second.status != EntryStatus::kFailed) {
    const IndexEntry& entry = known->second;
    const std::optional<std::uint64_t> size = FileSize(PathOf(entry.file));
    const bool whole = size && *size == entry.bytes && entry.bytes > 0 &&
                       (!options_.verify || FileSha256(PathOf(entry.file)) == entry.sha256);
    if (whole) {
      items_[index].bytes = entry.bytes;
      items_[index].reason = entry.reason;
      if (entry.status == EntryStatus::kGone) Record(index, EntryStatus::kSaved);
      End(index, ItemState::kPresent);
      return;
    }
  }
  songPageQueue_.push_back(index);
}

std::size_t ArchiveRun::AddItem(ArchiveItem item, ItemState resumeAs, std::string validator) {
  const std::size_t index = items_.size();
  byShareId_[item.shareId] = index;
  items_.push_back(std::move(item));
  playUrls_.emplace_back();
  dueAt_.emplace_back();
  resumeAs_.push_back(resumeAs);
  validators_.push_back(std::move(validator));
  if (observer_) observer_->OnItemAdded(index, items_[index]);
  return index;
}

void ArchiveRun::MarkGone() {
  goneMarked_ = true;
  if (!listing_.problems.empty()) return;  // a recording on a page not read is not gone
  for (const auto& [shareId, entry] : index_) {
    if (entry.uid != options_.uid || byShareId_.contains(shareId) ||
        entry.status == EntryStatus::kFailed) {
      continue;
    }
    ArchiveItem item{.shareId = shareId,
                     .title = entry.title,
                     .songPage = entry.songPage,
                     .comments = entry.comments,
                     .plays = entry.plays,
                     .file = entry.file,
                     .state = ItemState::kGone,
                     .bytes = entry.bytes,
                     .reason = entry.reason};
    const std::size_t index = AddItem(std::move(item), ItemState::kGone, std::string());
    if (entry.status != EntryStatus::kGone) Record(index, EntryStatus::kGone);
    if (observer_) observer_->OnItemEnded(index, items_[index]);
  }
}

void ArchiveRun::FinishSongPage(std::size_t index, net::TransferResult result) {
  --resolving_;
  if (result.outcome == net::TransferOutcome::kCancelled) {
    if (!stop_) {
      songPageQueue_.push_front(index);
      Change(index, ItemState::kQueued);
    }
    return;
  }
  if (!Succeeded(result)) {
    resumeAs_[index] = ItemState::kQueued;
    if (!RetryLater(index, result)) Fail(index, FailureReason(result, "the song page"));
    return;
  }
  const Text playUrl = ReadPlayUrl(PageWithoutBreaks(PageTextOf(result.body)));
  if (playUrl.empty()) {
    Fail(index, "the song page names no play address");
    return;
  }
  playUrls_[index] = playUrl;
  items_[index].retries = 0;
  audioQueue_.push_back(index);
  Change(index, ItemState::kWaiting);
}

void ArchiveRun::FinishAudio(std::size_t index, PartFile& part, net::TransferResult result) {
  --downloading_;
  bytesReceived_ += result.received;
  items_[index].received = part.Held();
  // The audio whose start the partial file now holds: a resume asks for the rest of it only.
  if (!part.Discarded() && (result.Status() == 200 || result.Status() == 206)) {
    validators_[index] = result.head.Header("ETag").value_or(
        result.head.Header("Last-Modified").value_or(std::string()));
  }
  if (result.outcome == net::TransferOutcome::kCancelled) {
    part.Close();
    if (!stop_) {  // paused: downloaded again from where it stopped
      audioQueue_.push_front(index);
      Change(index, ItemState::kWaiting);
    }
    return;
  }
  if (Succeeded(result) && !part.Discarded()) {
    if (part.Held() == 0) {
      part.Close();
      Fail(index, "the audio came back empty");
      return;
    }
    SaveWhole(index, part);
    return;
  }
  part.Close();
  if (part.Held() == 0) {  // nothing to resume from
    std::error_code ignored;
    fs::remove(PathOf(items_[index].file + std::string(kPartialExtension)), ignored);
  }
  resumeAs_[index] = ItemState::kWaiting;
  if (!RetryLater(index, result)) Fail(index, FailureReason(result, "the audio"));
}

void ArchiveRun::SaveWhole(std::size_t index, PartFile& part) {
  ArchiveItem& item = items_[index];
  const fs::path partial = PathOf(item.file + std::string(kPartialExtension));
  std::string digest = part.Close();
  if (digest.empty()) {
    Fail(index, "the file '" + Utf8OfPath(partial.filename()) + "' cannot be written whole");
    return;
  }
  item.reason.clear();
  if (options_.tags) {
    switch (WriteMp4Tags(partial, item.title, item.songPage)) {
      case TagOutcome::kTagged:
        digest = FileSha256(partial).value_or("");
        if (digest.empty() || !FlushFileToDisk(partial)) {
          Fail(index, "the tagged file cannot be read back");
          return;
        }
        break;
      case TagOutcome::kNotMp4:
        item.reason = kUntagged;
        break;
      case TagOutcome::kFailed: {
        // What TagLib left of the file is not what came: it is fetched again next time.
        std::error_code ignored;
        fs::remove(partial, ignored);
        Fail(index, "the tags could not be written");
        return;
      }
    }
  }
  const bool moved = MoveIntoPlace(partial, PathOf(item.file));
  const std::optional<std::uint64_t> size = FileSize(PathOf(item.file));
  if (!moved || !size) {
    Fail(index, "the file '" + item.file + "' cannot be put in place");
    return;
  }
  item.bytes = *size;
  item.received = *size;
  index_[item.shareId].sha256 = digest;
  if (!Record(index, EntryStatus::kSaved)) {
    Fail(index, "saved, but the index cannot be written");
    return;
  }
  End(index, ItemState::kSaved);
}

bool ArchiveRun::RetryLater(std::size_t index, const net::TransferResult& result) {
  ArchiveItem& item = items_[index];
  const std::optional<std::chrono::milliseconds> delay = RetryDelay(result, item.retries + 1);
  if (!delay) return false;
  ++item.retries;
  dueAt_[index] = Clock::now() + *delay;
  Change(index, ItemState::kRetryWaiting);
  return true;
}

void ArchiveRun::Fail(std::size_t index, std::string reason) {
  items_[index].reason = std::move(reason);
  Record(index, EntryStatus::kFailed);
  End(index, ItemState::kFailed);
}

bool ArchiveRun::Record(std::size_t index, EntryStatus status) {
  const ArchiveItem& item = items_[index];
  IndexEntry& entry = index_[item.shareId];
  entry.uid = options_.uid;
  entry.shareId = item.shareId;
  entry.songPage = item.songPage;
  entry.title = item.title;
  entry.comments = item.comments;
  entry.plays = item.plays;
  entry.file = item.file;
  entry.status = status;
  if (status == EntryStatus::kFailed) {
    entry.bytes = 0;
    entry.sha256.clear();
    entry.reason = item.reason.empty() ? std::string(kUnfinished) : item.reason;
    entry.validator = validators_[index];
  } else {
    entry.bytes = item.bytes;
    entry.reason = item.reason;
    entry.validator.clear();
  }
  entry.at = UtcNow();
  return writer_.Append(entry);
}

void ArchiveRun::Change(std::size_t index, ItemState state) {
  items_[index].state = state;
  if (observer_) observer_->OnItemChanged(index, items_[index]);
}

void ArchiveRun::End(std::size_t index, ItemState state) {
  Change(index, state);
  if (observer_) observer_->OnItemEnded(index, items_[index]);
}

void ArchiveRun::StopEverything(ItemState endState) {
  if (!session_) return;
  session_->CancelAll();
  while (!tasks_.empty()) {
    const std::vector<net::TransferId> ended = session_->Step(std::chrono::milliseconds(10));
    for (const net::TransferId id : ended) {
      const auto found = tasks_.find(id);
      if (found == tasks_.end()) continue;
      const Task task = found->second;
      Finish(id);
      if (task.kind == TaskKind::kSongPage || task.kind == TaskKind::kAudio) {
        if (Ended(items_[task.item].state)) continue;
        if (task.kind == TaskKind::kAudio && !validators_[task.item].empty()) {
          Record(task.item, EntryStatus::kFailed);  // the next run resumes the same audio
        }
        End(task.item, endState);
      }
    }
    if (ended.empty() && session_->RunningCount() == 0) {
      for (const auto& [id, task] : tasks_) {
        if (task.kind == TaskKind::kSongPage || task.kind == TaskKind::kAudio) {
          End(task.item, endState);
        }
      }
      tasks_.clear();
      parts_.clear();
    }
  }
}

void ArchiveRun::Pause() {
  if (paused_ || !session_) return;
  paused_ = true;
  for (const auto& [id, task] : tasks_) session_->Cancel(id);
}

void ArchiveRun::Resume() {
  paused_ = false;
}

void ArchiveRun::Retry(std::size_t index) {
  if (index >= items_.size() || items_[index].state != ItemState::kFailed) return;
  items_[index].retries = 0;
  items_[index].reason.clear();
  songPageQueue_.push_back(index);
  Change(index, ItemState::kQueued);
  finished_ = false;
}

ArchiveTotals ArchiveRun::Totals() const {
  ArchiveTotals totals;
  for (const ArchiveItem& item : items_) {
    totals.listed += item.state == ItemState::kGone ? 0 : 1;
    totals.saved += item.state == ItemState::kSaved ? 1 : 0;
    totals.present += item.state == ItemState::kPresent ? 1 : 0;
    totals.failed += item.state == ItemState::kFailed ? 1 : 0;
    totals.gone += item.state == ItemState::kGone ? 1 : 0;
    totals.stopped += item.state == ItemState::kStopped ? 1 : 0;
  }
  totals.bytesReceived = bytesReceived_;
  for (const auto& [id, part] : parts_) {
    totals.bytesReceived += session_->Progress(id).received;
  }
  return totals;
}

bool ArchiveRun::Complete() const {
  if (!listing_.finished || !listing_.problems.empty() || stop_) return false;
  for (const ArchiveItem& item : items_) {
    if (item.state != ItemState::kSaved && item.state != ItemState::kPresent &&
        item.state != ItemState::kGone) {
      return false;
    }
  }
  return true;
}

}  // namespace singrove::archive
