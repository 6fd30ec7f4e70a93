#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveItem.h"
#include "archive/FolderNames.h"

namespace singrove::archive {

// The folder of an archive run: what its index knows of each recording, the file names taken in
// it, and the index lines that record how a recording ended. The lines themselves are written by
// whoever holds Writer(). Its index is read on a thread of their own while the run lists, which
// then looks at the sizes of the files the index names; what needs the index asks Read first. The
// names in the folder are listed only once a recording needs a new one.
class ArchiveFolder {
 public:
  ArchiveFolder(std::filesystem::path folder, std::string uid);
  // Waits for the reading.
  ~ArchiveFolder();
  ArchiveFolder(const ArchiveFolder&) = delete;
  ArchiveFolder& operator=(const ArchiveFolder&) = delete;

  // Creates the folder, opens its index for appending and starts reading the index; false, with
  // the reason (UTF-8), when the folder or its index cannot be used.
  bool Open(std::string* error);
  IndexWriter& Writer() { return writer_; }
  // True once the index is read (wait: waits for it); every member below needs it.
  bool Read(bool wait);

  // What the index says of a recording last; null when nothing.
  const IndexEntry* Known(const std::string& shareId) const;
  // The file name of a listed recording (title and share id in GBK): the one the index gives it,
  // or a new one not taken in the folder.
  std::string NameFor(const std::string& shareId, std::string_view title,
                      std::string_view gbkShareId);
  // True when the index already binds that file name to the recording.
  bool Binds(const std::string& shareId, const std::string& file) const;
  // True when the file the entry names is complete in the folder: its recorded size (and SHA-256,
  // when verify), and the entry is not a failure. The size is the one the reading thread saw, once
  // it has looked: a file that this run writes is never asked about before it is written.
  bool Whole(const IndexEntry& entry, bool verify) const;

  // The line that records the item ending with status (a failure keeps the validator of its
  // partial file); the folder remembers it as the recording's latest.
  IndexEntry Record(const ArchiveItem& item, EntryStatus status, const std::string& validator);
  // Remembers an entry as the recording's latest (one finished elsewhere), with what the folder
  // learnt of it meanwhile (CarryForward); written: its line is in the index file.
  void Remember(const IndexEntry& entry, bool written);
  // Gives the listed recordings (share ids, newest first) that have no track number the next
  // numbers after the highest the user's recordings have, the older first; later lines carry them.
  void GiveTracks(const std::vector<std::string>& listing);
  // The entries of the run's user that are neither failures nor in listed (by share id).
  std::vector<IndexEntry> Unlisted(const std::map<std::string, std::size_t>& listed) const;

  // The index file's entries as ReadIndex would give them now: those read at the start and then
  // the lines written since, in order of first line. Null when that is not known: the index was
  // not read yet, or a line could not be written (part of it may be in the file).
  const std::vector<IndexEntry>* Written() const;

  // The number of the run's user's recordings that the index holds and that are not gone.
  std::size_t KeptCount() const;

  // The path of a file in the folder, by its UTF-8 name, and of its partial download.
  std::filesystem::path PathOf(const std::string& name) const;
  std::filesystem::path PartialPathOf(const std::string& name) const;

 private:
  // On the reading thread: the index, then what its file holds, then the sizes of its files.
  void ReadContents();
  // What the index file holds (waits for the reading thread to have gathered it).
  LatestEntries& FileEntries();
  const LatestEntries& FileEntries() const;
  std::optional<std::uint64_t> SizeOf(const std::string& name) const;
  // The names that the index gives and that the folder holds (a partial download holds the name
  // it is the partial of), once.
  FolderNames& Names();

  std::filesystem::path folder_;
  std::string uid_;
  std::map<std::string, IndexEntry> index_;  // by share id
  IndexWriter writer_;
  std::optional<FolderNames> names_;
  bool lineLost_ = false;  // a line may be in the file that FileEntries() does not hold
  std::map<std::string, IndexEntry> indexRead_;  // filled by the reading thread, taken by Read
  LatestEntries written_;  // filled by the reading thread; the run's once writtenReady_
  // The sizes of the files that the index names (nothing for no regular file), looked at by the
  // reading thread one after another once the index is read: those before sizesLooked_ are known.
  std::unordered_map<std::string, std::size_t> filePlaces_;  // by name, in fileSizes_
  std::vector<std::optional<std::uint64_t>> fileSizes_;
  std::atomic<std::size_t> sizesLooked_{0};
  std::thread reader_;
  std::atomic<bool> contentsReady_{false};
  std::atomic<bool> writtenReady_{false};
  bool read_ = false;
};

}  // namespace singrove::archive
