#include "archive/DiskWorkers.h"

#include <system_error>

namespace singrove::archive {
namespace {

// Takes what retagging a file saved before did into the work's line and reason.
void TakeRetagged(const RetaggedFile& retagged, DiskWorkers::Done& done) {
  switch (retagged.outcome) {
    case TagOutcome::kTagged:
      done.entry.bytes = retagged.bytes;
      done.entry.sha256 = retagged.sha256;
      break;
    case TagOutcome::kNotMp4:
      done.fileReason = "untagged";
      break;
    case TagOutcome::kFailed:
      done.fileReason = "the tags could not be written";
      break;
  }
}

// Takes what became of a downloaded file into the work's line and reason.
void TakeFinished(const FinishedFile& finished, DiskWorkers::Done& done) {
  done.finished = finished.ok;
  done.fileReason = finished.reason;
  done.entry.reason = finished.reason;
  done.entry.at = UtcNow();
  if (finished.ok) {
    done.entry.status = EntryStatus::kSaved;
    done.entry.bytes = finished.bytes;
    done.entry.sha256 = finished.sha256;
    done.entry.validator.clear();
    done.entry.playingSeconds = finished.playingSeconds;
    if (done.entry.firstSaved.empty()) done.entry.firstSaved = done.entry.at;
  }
}

}  // namespace

DiskWorkers::DiskWorkers(IndexWriter* writer, int threads, std::function<void()> wake)
    : writer_(writer), wake_(std::move(wake)) {
  for (int k = 0; k < threads; ++k) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the threads made so far do the work; none: the caller's thread does
    }
  }
}

DiskWorkers::~DiskWorkers() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  workArrived_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void DiskWorkers::Record(std::size_t item, int purpose, IndexEntry entry) {
  std::unique_lock lock(mutex_);
  ++asked_;
  Ready(issued_++, {.item = item, .purpose = purpose, .entry = std::move(entry)});
  if (threads_.empty()) {
    WriteGroup(lock);
  } else if (!writing_) {
    workArrived_.notify_one();  // a group being written wakes a thread for the lines after it
  }
}

void DiskWorkers::Finish(std::size_t item, int purpose, FileToFinish file, IndexEntry failedEntry) {
  Enqueue({.done = {.item = item, .purpose = purpose, .entry = std::move(failedEntry)},
           .file = std::move(file)});
}

void DiskWorkers::Complete(std::size_t item, int purpose, std::filesystem::path file,
                           std::optional<RecordingTags> tags, IndexEntry entry) {
  Enqueue({.done = {.item = item, .purpose = purpose, .entry = std::move(entry)},
           .file = {.target = std::move(file),
                    .tags = tags.has_value(),
                    .recording = std::move(tags).value_or(RecordingTags{})},
           .present = true});
}

void DiskWorkers::Enqueue(FileWork work) {
  std::unique_lock lock(mutex_);
  ++asked_;
  work.order = issued_++;
  work.asked = std::chrono::steady_clock::now();
  if (threads_.empty()) {
    lock.unlock();
    if (work.present) {
      CompleteOne(std::move(work));
    } else {
      std::vector<FileWork> group;
      group.push_back(std::move(work));
      FinishGroup(std::move(group));
    }
    lock.lock();
    WriteGroup(lock);
    return;
  }
  files_.push_back(std::move(work));
  // A thread waits out the first file's window; the files after it wake one only when they fill a
  // group or are to be done at once, not each to find the group not due yet.
  if (files_.size() == 1 || files_.size() >= kFilesAFlush || files_.back().present) {
    workArrived_.notify_one();
  }
}

void DiskWorkers::FlushSoFar(std::weak_ptr<PartFile> part) {
  if (threads_.empty()) return;  // the final flush does it all
  const std::lock_guard lock(mutex_);
  flushes_.push_back(std::move(part));
  workArrived_.notify_one();
}

std::vector<DiskWorkers::Done> DiskWorkers::Take() {
  const std::lock_guard lock(mutex_);
  std::vector<Done> taken = std::move(done_);
  done_.clear();
  asked_ -= taken.size();
  return taken;
}

bool DiskWorkers::Pending() const {
  const std::lock_guard lock(mutex_);
  return asked_ > 0;
}

void DiskWorkers::WaitForDone(std::chrono::milliseconds maxWait) {
  std::unique_lock lock(mutex_);
  doneArrived_.wait_for(lock, maxWait, [this] { return !done_.empty(); });
}

void DiskWorkers::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!lines_.empty() && !writing_) {
      WriteGroup(lock);
    } else if (FilesDue()) {
      std::vector<FileWork> group = TakeFiles();
      if (!files_.empty()) workArrived_.notify_one();  // another thread waits out the next window
      lock.unlock();
      group.front().present ? CompleteOne(std::move(group.front())) : FinishGroup(std::move(group));
      lock.lock();
    } else if (!flushes_.empty()) {
      const std::shared_ptr<PartFile> part = flushes_.front().lock();
      flushes_.pop_front();
      lock.unlock();
      if (part) part->FlushSoFar();
      lock.lock();
    } else if (ending_ && files_.empty()) {
      return;  // a thread still busy writes what it adds itself
    } else if (!files_.empty()) {
      workArrived_.wait_until(lock, files_.front().asked + kFlushWindow);
    } else {
      workArrived_.wait(lock);
    }
  }
}

bool DiskWorkers::FilesDue() const {
  if (files_.empty()) return false;
  const FileWork& first = files_.front();
  return first.present || ending_ || files_.size() >= kFilesAFlush ||
         std::chrono::steady_clock::now() >= first.asked + kFlushWindow;
}

void DiskWorkers::FinishGroup(std::vector<FileWork> group) {
  std::vector<FileToFinish> files;
  files.reserve(group.size());
  for (FileWork& work : group) files.push_back(std::move(work.file));
  std::vector<FinishedFile> finished = FinishFiles(files);
  files.clear();  // closes what is still open
  for (std::size_t k = 0; k < group.size(); ++k) TakeFinished(finished[k], group[k].done);
  // Their lines are written next, by this thread.
  const std::lock_guard lock(mutex_);
  for (FileWork& work : group) Ready(work.order, std::move(work.done));
}

std::vector<DiskWorkers::FileWork> DiskWorkers::TakeFiles() {
  std::vector<FileWork> group;
  do {
    group.push_back(std::move(files_.front()));
    files_.pop_front();
  } while (!group.front().present && !files_.empty() && !files_.front().present &&
           group.size() < kFilesAFlush);
  return group;
}

void DiskWorkers::CompleteOne(FileWork work) {
  Done& done = work.done;
  if (!done.entry.playingSeconds) {
    done.entry.playingSeconds = Mp4Seconds(work.file.target).value_or(-1);
  }
  if (work.file.tags) TakeRetagged(RetagFile(work.file.target, work.file.recording), done);
  const std::lock_guard lock(mutex_);
  Ready(work.order, std::move(done));  // its line is written next, by this thread
}

void DiskWorkers::Ready(std::uint64_t order, Done done) {
  ready_.emplace(order, std::move(done));
  for (auto next = ready_.begin(); next != ready_.end() && next->first == nextLine_;
       next = ready_.erase(next), ++nextLine_) {
    lines_.push_back(std::move(next->second));
  }
}

void DiskWorkers::WriteGroup(std::unique_lock<std::mutex>& lock) {
  std::vector<Done> group = std::move(lines_);
  lines_.clear();
  writing_ = true;
  lock.unlock();
  std::vector<IndexEntry> entries;
  entries.reserve(group.size());
  for (const Done& done : group) entries.push_back(done.entry);
  const bool written = writer_->Append(entries);
  lock.lock();
  writing_ = false;
  for (Done& done : group) {
    done.written = written;
    done_.push_back(std::move(done));
  }
  // Lines that came meanwhile are the next group.
  if (!lines_.empty()) workArrived_.notify_one();
  doneArrived_.notify_all();
  lock.unlock();
  if (wake_) wake_();
  lock.lock();
}

}  // namespace singrove::archive
