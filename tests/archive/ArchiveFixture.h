#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "service/Addresses.h"
#include "tests/app/FakeService.h"
#include "tests/cli/CliRun.h"
#include "text/Gbk.h"

namespace singrove::test {

// A recording of the fake service: its list record and the bytes of its audio.
struct FakeRecording {
  std::string title;  // UTF-8, JSON-escaped as it stands in the list
  std::string shareId;
  std::string audio;
};

// Counts answers running at once and remembers the most. An answer counts until the last piece
// of its body starts out: the client cannot have ended it before that.
class Concurrency {
 public:
  explicit Concurrency(std::shared_ptr<std::atomic<int>> now,
                       std::shared_ptr<std::atomic<int>> most)
      : now_(std::move(now)) {
    const int value = ++*now_;
    for (int seen = most->load(); value > seen && !most->compare_exchange_weak(seen, value);) {
    }
  }
  ~Concurrency() { Release(); }
  // Counts this answer as over from now on.
  void Release() {
    if (!released_) --*now_;
    released_ = true;
  }
  Concurrency(const Concurrency&) = delete;
  Concurrency& operator=(const Concurrency&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> now_;
  bool released_ = false;
};

// Audio that answers "Range: bytes=N-" with 206 and the rest, and misbehaves as asked; it counts
// what it sends and how many of its answers run at once.
class AudioServer {
 public:
  explicit AudioServer(std::string bytes) : bytes_(std::move(bytes)) {}

  int cutFirst = 0;          // the first this many answers end halfway (the connection drops)
  int unavailableFirst = 0;  // the first this many answer 503 with "Retry-After: 1"
  int status = 200;          // what every answer after those says (404: gone)
  std::size_t piece = 0;     // above 0: the body goes out in pieces of this size ...
  std::chrono::milliseconds gap{0};  // ... with this pause after each
  std::string etag;                  // sent as ETag when not empty

  std::atomic<int> requests{0};
  std::atomic<std::uint64_t> bodyBytesSent{0};

  const std::string& Bytes() const { return bytes_; }
  Handler MakeHandler(std::shared_ptr<std::atomic<int>> inFlight,
                      std::shared_ptr<std::atomic<int>> mostInFlight);

 private:
  void Answer(const RecordedRequest& request, Connection& connection, Concurrency& running);
  std::string bytes_;
};

// A fake service with one user, the command line pointed at it, and an archive folder.
class ArchiveFixture {
 public:
  ArchiveFixture() { SetServiceHostForTests(service.Host()); }
  ~ArchiveFixture() { SetServiceHostForTests(""); }
  ArchiveFixture(const ArchiveFixture&) = delete;
  ArchiveFixture& operator=(const ArchiveFixture&) = delete;

  // Puts the user's profile (announcing the recordings), list pages of fifteen, song pages and
  // audio (plain answers unless the recording has an AudioServer in servers).
  void PutUser(const std::string& uid, const std::vector<FakeRecording>& recordings);
  // Serves a recording's audio through server.
  void ServeAudio(const std::string& shareId, std::shared_ptr<AudioServer> server);
  // Serves every recording's audio in pieces of piece bytes with gap after each, slowly enough
  // to be caught downloading.
  void ServeSlowly(const std::vector<FakeRecording>& recordings, std::size_t piece,
                   std::chrono::milliseconds gap);

  // Runs "singrove archive" with the options, the uid and the folder.
  CliResult Archive(const std::string& uid, std::vector<std::string> options = {}) const;

  std::string AudioTarget(const std::string& shareId) const { return "/audio/" + shareId + ".m4a"; }
  std::filesystem::path Dir() const { return folder.Path() / subfolder; }
  std::vector<RecordedRequest> RequestsTo(const std::string& targetStart) const;

  TemporaryFolder folder;
  std::filesystem::path subfolder = "archive";  // the archive folder's path inside folder
  std::shared_ptr<std::atomic<int>> audioNow = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> audioMost = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> listNow = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> listMost = std::make_shared<std::atomic<int>>(0);
  std::chrono::milliseconds listPageDelay{0};
  FakeService service;  // last: it stops serving before what its handlers use goes
};

// count recordings "Song 1", "Song 2" ... with share ids "s1", "s2" ..., each with audio of its own
// of audioBytes bytes.
std::vector<FakeRecording> Songs(int count, std::size_t audioBytes = 3000);

// Songs(count) as one singer's: titles "<prefix> 1" ..., share ids "<prefix>1" ...
std::vector<FakeRecording> SongsOf(const std::string& prefix, int count);

// The latest index entry of each share id in the archive folder dir.
std::map<std::string, archive::IndexEntry> IndexOf(const std::filesystem::path& dir);

// How many recordings the index of the archive folder dir marks gone.
std::size_t GoneIn(const std::filesystem::path& dir);

// The names of the partial downloads in dir.
std::vector<std::string> PartialFiles(const std::filesystem::path& dir);

// The files beside the recordings that a run which saved some leaves in its folder: the index, the
// folder's lock, and the page, playlists and counts made for the singer of that name (UTF-8).
std::vector<std::string> FilesEveryRunLeaves(const std::string& singer);

// Every recording lies in dir under its title and ".m4a", byte for byte, no partial download is
// left, and the index says so.
void ExpectArchived(const std::filesystem::path& dir, const std::vector<FakeRecording>& songs);

}  // namespace singrove::test
