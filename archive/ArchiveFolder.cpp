/*
 * Keeps one user's archive folder for a run: the index entries by share id, the file names in use
 * there, and which index lines the file holds. Open makes the folder, opens the index writer and
 * starts a thread that reads the index. Read must return true before any member that uses index_,
 * because it moves the thread's map into index_. The thread then publishes the latest file entries
 * and the sizes of the indexed files in batches, each batch marked through sizesLooked_, so SizeOf
 * answers from a batch or asks the disk.
 */
#include "archive/ArchiveFolder.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "platform/digest/Sha256.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
#include "platform/files/LongPaths.h"

namespace singrove::archive {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnfinished = "unfinished";

}  // namespace

ArchiveFolder::ArchiveFolder(fs::path folder, std::string uid)
    : folder_(std::move(folder)), uid_(std::move(uid)) {}

ArchiveFolder::~ArchiveFolder() {
  if (reader_.joinable()) reader_.join();
}

bool ArchiveFolder::Open(std::string* error) {
  std::error_code code;
  fs::create_directories(SystemPath(folder_), code);
  if (!fs::is_directory(SystemPath(folder_), code)) {
    *error = "the folder '" + Utf8OfPath(folder_) + "' cannot be made or is no folder";
    return false;
  }
  const fs::path indexFile = folder_ / kIndexFileName;
  // The reader starts only after the writer holds the index, so a failed Open leaves no thread to
  // join.
  if (!writer_.Open(indexFile)) {
    *error = "the index '" + Utf8OfPath(indexFile) + "' cannot be written";
    return false;
  }
  try {
    reader_ = std::thread([this] { ReadContents(); });
  } catch (const std::system_error&) {
    // Run on this thread instead, every flag is set before Open returns, so Read(false) then
    // succeeds.
    ReadContents();  // no thread: read at once
  }
  return true;
}

// The first true result moves indexRead_ into index_ once; the acquire load pairs with the
// thread's release store, which makes the filled map visible here.
bool ArchiveFolder::Read(bool wait) {
  if (read_) return true;
  if (!contentsReady_.load(std::memory_order_acquire)) {
    if (!wait) return false;
    contentsReady_.wait(false, std::memory_order_acquire);
  }
  index_ = std::move(indexRead_);
  read_ = true;
  return true;
}

void ArchiveFolder::ReadContents() {
  std::vector<IndexEntry> entries = ReadIndex(folder_ / kIndexFileName).entries;
  for (const IndexEntry& entry : entries) indexRead_.emplace(entry.shareId, entry);
  // After this store the thread no longer touches indexRead_, so Read may move it away.
  contentsReady_.store(true, std::memory_order_release);
  contentsReady_.notify_all();
  std::vector<std::string> files;
  filePlaces_.reserve(entries.size());
  // Each file name gets one place, in first-seen order, and only from an entry that is no failure
  // and has bytes: for a.m4a (100 bytes), b.m4a (failed), then a.m4a again, files is [a.m4a] at
  // place 0.
  for (const IndexEntry& entry : entries) {
    if (entry.status != EntryStatus::kFailed && entry.bytes > 0 &&
        filePlaces_.emplace(entry.file, files.size()).second) {
      files.push_back(entry.file);
    }
  }
  fileSizes_.resize(files.size());
  written_ = LatestEntries(std::move(entries));
  writtenReady_.store(true, std::memory_order_release);
  writtenReady_.notify_all();
  // Looked at here while the list pages come, in the index's order (the listing's, mostly), a few
  // at a time, so that a listed recording needs no look of its own.
  constexpr std::size_t kSizesAtOnce = 64;
  // For 150 files the batches are 0 to 63, 64 to 127 and 128 to 149, and sizesLooked_ becomes 64,
  // 128, then 150.
  for (std::size_t k = 0; k < files.size(); k += kSizesAtOnce) {
    const std::size_t count = std::min(kSizesAtOnce, files.size() - k);
    const std::vector<std::optional<std::uint64_t>> sizes =
        RegularFileSizes(folder_, std::span(files).subspan(k, count));
    std::copy(sizes.begin(), sizes.end(), fileSizes_.begin() + static_cast<std::ptrdiff_t>(k));
    sizesLooked_.store(k + count, std::memory_order_release);
  }
}

std::optional<std::uint64_t> ArchiveFolder::SizeOf(const std::string& name) const {
  // The places are complete before the first size is handed on.
  const std::size_t looked = sizesLooked_.load(std::memory_order_acquire);
  // With nothing looked at yet, filePlaces_ is not searched at all; a name past the looked
  // batches, or not in the index, is measured on the disk.
  const auto place = looked > 0 ? filePlaces_.find(name) : filePlaces_.end();
  if (place != filePlaces_.end() && place->second < looked) return fileSizes_[place->second];
  return RegularFileSize(PathOf(name));
}

LatestEntries& ArchiveFolder::FileEntries() {
  writtenReady_.wait(false, std::memory_order_acquire);
  return written_;
}

const LatestEntries& ArchiveFolder::FileEntries() const {
  writtenReady_.wait(false, std::memory_order_acquire);
  return written_;
}

FolderNames& ArchiveFolder::Names() {
  if (names_) return *names_;
  names_.emplace();
  // Built only on the first call: the index's names are taken first, then every name in the
  // folder; a folder that cannot be listed counts as empty.
  for (const auto& [shareId, entry] : index_) {
    if (!entry.file.empty()) names_->Take(entry.file);
  }
  // Names in the folder that the index does not know stay someone else's; a partial download
  // keeps the name it is the partial of.
  for (std::string& name : NamesInFolder(folder_).value_or(std::vector<std::string>())) {
    if (name.ends_with(kPartialExtension)) name.resize(name.size() - kPartialExtension.size());
    names_->Take(name);
  }
  return *names_;
}

const IndexEntry* ArchiveFolder::Known(const std::string& shareId) const {
  const auto found = index_.find(shareId);
  return found == index_.end() ? nullptr : &found->second;
}

std::string ArchiveFolder::NameFor(const std::string& shareId, std::string_view title,
                                   std::string_view gbkShareId) {
  const IndexEntry* known = Known(shareId);
  // A recording the index already names keeps that file name, and needs no folder listing.
  if (known && !known->file.empty()) return known->file;
  return Names().Give(FileStem(title, gbkShareId));
}

bool ArchiveFolder::Binds(const std::string& shareId, const std::string& file) const {
  const IndexEntry* known = Known(shareId);
  return known && known->file == file;
}

bool ArchiveFolder::Whole(const IndexEntry& entry, bool verify) const {
  if (entry.status == EntryStatus::kFailed || entry.bytes == 0) return false;
  const std::optional<std::uint64_t> size = SizeOf(entry.file);
  return size && *size == entry.bytes &&
         (!verify || FileSha256(PathOf(entry.file)) == entry.sha256);
}

IndexEntry ArchiveFolder::Record(const ArchiveItem& item, EntryStatus status,
                                 const std::string& validator) {
  // operator[] creates the entry for a new share id; a field that Record does not set keeps the
  // value the entry already had.
  IndexEntry& entry = index_[item.shareId];
  entry.uid = uid_;
  entry.shareId = item.shareId;
  entry.songPage = item.songPage;
  entry.title = item.title;
  entry.comments = item.comments;
  entry.plays = item.plays;
  entry.file = item.file;
  entry.status = status;
  // A failure gets 0 bytes and no hash, so Whole never takes it for complete, and gets the reason
  // kUnfinished when the item gives none.
  if (status == EntryStatus::kFailed) {
    entry.bytes = 0;
    entry.sha256.clear();
    entry.reason = item.reason.empty() ? std::string(kUnfinished) : item.reason;
    entry.validator = validator;
  } else {
    entry.bytes = item.bytes;
    entry.reason = item.reason;
    entry.validator.clear();
  }
  entry.at = UtcNow();
  return entry;
}

void ArchiveFolder::Remember(const IndexEntry& entry, bool written) {
  // A line not added to FileEntries sets lineLost_, and Written returns null from then on.
  if (written && read_) {
    FileEntries().Add(entry);
  } else {
    lineLost_ = true;
  }
  IndexEntry& known = index_[entry.shareId];
  IndexEntry latest = entry;
  CarryForward(known, latest);
  known = std::move(latest);
}

void ArchiveFolder::GiveTracks(const std::vector<std::string>& listing) {
  std::int64_t last = 0;
  for (const auto& [shareId, entry] : index_) {
    // For example, with highest track 5 and listing [c, b, a] where b has track 3, the walk from a
    // gives a 6 and c 7; a share id not in index_ gets nothing.
    if (entry.uid == uid_ && entry.track) last = std::max(last, *entry.track);
  }
  for (auto shareId = listing.rbegin(); shareId != listing.rend(); ++shareId) {
    const auto found = index_.find(*shareId);
    if (found != index_.end() && !found->second.track) found->second.track = ++last;
  }
}

std::vector<IndexEntry> ArchiveFolder::Unlisted(
    const std::map<std::string, std::size_t>& listed) const {
  std::vector<IndexEntry> unlisted;
  for (const auto& [shareId, entry] : index_) {
    if (entry.uid == uid_ && !listed.contains(shareId) && entry.status != EntryStatus::kFailed) {
      unlisted.push_back(entry);
    }
  }
  return unlisted;
}

const std::vector<IndexEntry>* ArchiveFolder::Written() const {
  return read_ && !lineLost_ ? &FileEntries().Entries() : nullptr;
}

std::size_t ArchiveFolder::KeptCount() const {
  return static_cast<std::size_t>(
      std::count_if(index_.begin(), index_.end(), [&](const auto& pair) {
        return pair.second.uid == uid_ && pair.second.status != EntryStatus::kGone;
      }));
}

fs::path ArchiveFolder::PathOf(const std::string& name) const {
  return folder_ / PathOfUtf8(name);
}

fs::path ArchiveFolder::PartialPathOf(const std::string& name) const {
  return PathOf(name + std::string(kPartialExtension));
}

}  // namespace singrove::archive
