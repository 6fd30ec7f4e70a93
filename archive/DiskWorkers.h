#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/FinishFile.h"

namespace singrove::archive {

// The disk work of an archive run, done on threads of its own beside the transfers: downloads
// that came whole are finished in groups (FinishFiles), several groups at once, and index lines
// are written in groups, one flush for every line ready. Lines are written, and what is done comes back through
// Take, in the order the work was asked for (so a run of one download at a time ends its
// recordings in the order it fetched them), each index line only once it is on the disk. Without
// threads (the system gives none) the work is done at once, on the caller's thread.
//
// Threads: Record, Finish, Complete, Take, Pending and WaitForDone are called on the run's thread;
// wake is called on a worker thread whenever something is done.
class DiskWorkers {
 public:
  // A piece of work: the item it is for, and what its line records.
  struct Done {
    std::size_t item = 0;
    int purpose = 0;           // the caller's, handed back
    IndexEntry entry{};        // the line, as written
    bool written = false;      // the line is on the disk
    bool finished = false;     // Finish: the file is in place (entry records it as saved)
    std::string fileReason{};  // Finish: why it is not, or "untagged"
  };

  DiskWorkers(IndexWriter* writer, int threads, std::function<void()> wake);
  // Does all the work asked for, then ends the threads.
  ~DiskWorkers();
  DiskWorkers(const DiskWorkers&) = delete;
  DiskWorkers& operator=(const DiskWorkers&) = delete;

  // Writes the entry's line.
  void Record(std::size_t item, int purpose, IndexEntry entry);
  // Finishes the file, then writes its line: entry as saved (its size, digest and reason from the
  // file), or as failed with the reason the file gives when it could not be put in place.
  void Finish(std::size_t item, int purpose, FileToFinish file, IndexEntry failedEntry);
  // Completes the line of a file saved before, then writes it: an entry without a playing time
  // takes the one read from the file (-1 when unreadable); given tags, they are written anew into
  // the file (RetagFile) and the entry takes its new size and digest, or, when the file stays as
  // it was, keeps them and fileReason says why.
  void Complete(std::size_t item, int purpose, std::filesystem::path file,
                std::optional<RecordingTags> tags, IndexEntry entry);
  // Flushes what the partial file holds so far, while its download goes on; nothing comes back.
  void FlushSoFar(std::weak_ptr<PartFile> part);
  // What was done since the last call, in the order it was asked for.
  std::vector<Done> Take();
  // True while work asked for is still to come back from Take.
  bool Pending() const;
  // Waits until something is done to take, at most maxWait.
  void WaitForDone(std::chrono::milliseconds maxWait);

 private:
  struct FileWork {
    Done done;
    FileToFinish file;
    std::uint64_t order = 0;
    std::chrono::steady_clock::time_point asked{};
    bool present = false;  // file.target is in place: its line is completed (CompleteOne)
  };

  void Work();
  void Enqueue(FileWork work);
  // Finishes the files together (FinishFiles).
  void FinishGroup(std::vector<FileWork> group);
  // Under the lock: true when the first file's work is to be done now: a file saved before, or
  // downloads to finish once kFilesAFlush are waiting or the first has waited kFlushWindow.
  bool FilesDue() const;
  // Under the lock: the next work, a file saved before alone or up to kFilesAFlush to finish.
  std::vector<FileWork> TakeFiles();
  void CompleteOne(FileWork work);
  void WriteGroup(std::unique_lock<std::mutex>& lock);
  // Under the lock: done is ready as the order-th work asked for; lines follow once all before it
  // are.
  void Ready(std::uint64_t order, Done done);

  // Downloads that come whole within a short while are finished together: flushed as one group,
  // they cost the file system's journal a few commits instead of one each, and every commit holds
  // up the transfers' own file creations and writes for a moment.
  static constexpr std::size_t kFilesAFlush = 32;
  static constexpr std::chrono::milliseconds kFlushWindow{20};

  IndexWriter* writer_;
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::condition_variable workArrived_;
  std::condition_variable doneArrived_;
  std::deque<FileWork> files_;
  std::deque<std::weak_ptr<PartFile>> flushes_;
  std::map<std::uint64_t, Done> ready_;  // done, waiting for work asked for before it
  std::uint64_t issued_ = 0;             // order numbers given
  std::uint64_t nextLine_ = 0;           // the order number of the next line to write
  std::vector<Done> lines_;              // waiting to be written
  std::vector<Done> done_;               // waiting to be taken
  std::size_t asked_ = 0;                // work handed in and not yet taken
  bool writing_ = false;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace singrove::archive
