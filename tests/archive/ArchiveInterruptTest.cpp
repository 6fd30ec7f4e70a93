// The archive killed, interrupted or out of disk in a child process, then run again: nothing is
// lost or repeated, and nothing under a final name is ever incomplete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "archive/ArchiveIndex.h"
#include "follow/RunLog.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/ForkSafety.h"
#include "tests/support/ScopedAppFolders.h"
#include "tests/support/TestHome.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFixture;
using test::AudioServer;
using test::FakeRecording;
using test::Songs;

// Serves every song's audio slowly, in pieces, so that a run can be caught in the middle.
std::vector<std::shared_ptr<AudioServer>> ServeSlowly(ArchiveFixture& fixture,
                                                      const std::vector<FakeRecording>& songs) {
  std::vector<std::shared_ptr<AudioServer>> servers;
  for (const FakeRecording& song : songs) {
    servers.push_back(std::make_shared<AudioServer>(song.audio));
    servers.back()->piece = 16 * 1024;
    servers.back()->gap = std::chrono::milliseconds(15);
    servers.back()->etag = "\"" + song.shareId + "\"";
    fixture.ServeAudio(song.shareId, servers.back());
  }
  return servers;
}

// Runs the archive command in a child process, after prepare (in the child); returns its id.
pid_t StartArchive(const ArchiveFixture& fixture, const std::string& uid,
                   const std::function<void()>& prepare = {}) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (prepare) prepare();
    const test::CliResult result = fixture.Archive(uid, {"--no-tags"});
    ::_exit(result.code);
  }
  return child;
}

// True once the folder holds a partial download with some bytes in it.
bool HasPartialBytes(const fs::path& dir) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".part" && entry.file_size(error) > 0) return true;
  }
  return false;
}

// Waits until the folder holds partial bytes or the child ended; true for the first.
bool WaitForPartialBytes(const fs::path& dir, pid_t child) {
  for (;;) {
    if (HasPartialBytes(dir)) return true;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Every song of user uid is in the folder exactly once, byte for byte, beside the index, the
// folder's lock file and what a run leaves for people, and nothing else, and the index says so.
void ExpectWholeArchive(const fs::path& dir, const std::string& uid,
                        const std::vector<FakeRecording>& songs) {
  test::ExpectArchived(dir, songs);
  std::vector<std::string> expected = test::FilesEveryRunLeaves("User " + uid);
  for (const FakeRecording& song : songs) expected.push_back(song.title + ".m4a");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::FolderNames(dir), expected);
}

TEST(ArchiveInterrupted, KilledInTheMiddleThenRunAgainEndsWithEveryRecordingOnce) {
  if (test::kForkedChildrenMayHang) GTEST_SKIP() << "a forked child may wait forever under ASan";
  ArchiveFixture fixture;
  const auto songs = Songs(6, 400 * 1024);
  fixture.PutUser("21", songs);
  ServeSlowly(fixture, songs);
  const pid_t child = StartArchive(fixture, "21");
  const bool caught = WaitForPartialBytes(fixture.Dir(), child);
  ::kill(child, SIGKILL);
  ExitCodeOf(child);
  EXPECT_TRUE(caught) << "the run ended before it could be killed";

  const test::CliResult again = fixture.Archive("21", {"--no-tags"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(test::Lines(again.out).size(), songs.size());
  ExpectWholeArchive(fixture.Dir(), "21", songs);
}

TEST(ArchiveInterrupted, SigintStopsTheRunWith130AndKeepsThePartialDownloads) {
  if (test::kForkedChildrenMayHang) GTEST_SKIP() << "a forked child may wait forever under ASan";
  ArchiveFixture fixture;
  const auto songs = Songs(3, 400 * 1024);
  fixture.PutUser("22", songs);
  ServeSlowly(fixture, songs);
  const pid_t child = StartArchive(fixture, "22");
  ASSERT_TRUE(WaitForPartialBytes(fixture.Dir(), child));
  ::kill(child, SIGINT);
  EXPECT_EQ(ExitCodeOf(child), 130);
  EXPECT_TRUE(HasPartialBytes(fixture.Dir()));
  for (const FakeRecording& song : songs) {
    const fs::path file = fixture.Dir() / (song.title + ".m4a");
    if (fs::exists(file)) {
      EXPECT_EQ(test::ReadFile(file), song.audio);
    }
  }

  fixture.service.ClearRequests();
  const test::CliResult again = fixture.Archive("22", {"--no-tags"});
  EXPECT_EQ(again.code, 0) << again.err;
  ExpectWholeArchive(fixture.Dir(), "22", songs);
  // The stopped download goes on with the rest of the same audio.
  bool resumed = false;
  for (const FakeRecording& song : songs) {
    for (const auto& request : fixture.RequestsTo(fixture.AudioTarget(song.shareId))) {
      if (request.HeaderValue("Range").empty()) continue;
      resumed = true;
      EXPECT_EQ(request.HeaderValue("If-Range"), "\"" + song.shareId + "\"");
    }
  }
  EXPECT_TRUE(resumed);
}

TEST(ArchiveInterrupted, SigintStopsASyncWith130AndTheSingersAfterItNeverStart) {
  if (test::kForkedChildrenMayHang) GTEST_SKIP() << "a forked child may wait forever under ASan";
  const test::TestHome home;
  const test::ScopedAppFolders folders(home.Path());
  ArchiveFixture fixture;
  const auto songs = Songs(3, 400 * 1024);
  fixture.PutUser("25", songs);
  ServeSlowly(fixture, songs);
  const fs::path first = fixture.folder.Path() / "first";
  const fs::path second = fixture.folder.Path() / "second";
  ASSERT_EQ(test::RunCli({"follow", "25", Utf8OfPath(first)}).code, 0);
  ASSERT_EQ(test::RunCli({"follow", "26", Utf8OfPath(second)}).code, 0);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(test::RunCli({"sync"}).code);
  ASSERT_TRUE(WaitForPartialBytes(first, child));
  ::kill(child, SIGINT);
  EXPECT_EQ(ExitCodeOf(child), 130);
  EXPECT_TRUE(HasPartialBytes(first));
  EXPECT_FALSE(fs::exists(second));
  const auto records = follow::ReadRunRecords(home.Path() / "state" / "singrove");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["exit"], 130);
  ASSERT_EQ(records[0]["singers"].size(), 1u);
  EXPECT_EQ(records[0]["singers"][0]["status"], "interrupted");
}

TEST(ArchiveInterrupted, AFullDiskFailsTheRunAndTheNextRunCompletesIt) {
  if (test::kForkedChildrenMayHang) GTEST_SKIP() << "a forked child may wait forever under ASan";
  ArchiveFixture fixture;
  auto songs = Songs(4, 10 * 1024);
  for (const FakeRecording& large : Songs(6, 300 * 1024)) {
    if (large.shareId == "s5" || large.shareId == "s6") songs.push_back(large);
  }
  fixture.PutUser("23", songs);
  constexpr rlim_t kMostFileBytes = 100 * 1024;
  const pid_t child = StartArchive(fixture, "23", [] {
    const rlimit limit{kMostFileBytes, kMostFileBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(ExitCodeOf(child), 1);
  // Nothing under a final name is incomplete.
  for (const FakeRecording& song : songs) {
    const fs::path file = fixture.Dir() / (song.title + ".m4a");
    if (song.audio.size() > kMostFileBytes) {
      EXPECT_FALSE(fs::exists(file)) << file;
    } else {
      EXPECT_EQ(test::ReadFile(file), song.audio) << file;
    }
  }

  const test::CliResult again = fixture.Archive("23", {"--no-tags"});
  EXPECT_EQ(again.code, 0) << again.err;
  ExpectWholeArchive(fixture.Dir(), "23", songs);
  const auto requests = fixture.RequestsTo(fixture.AudioTarget("s5"));
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().HeaderValue("Range"), "bytes=" + std::to_string(kMostFileBytes) + "-");
}

}  // namespace
}  // namespace singrove
