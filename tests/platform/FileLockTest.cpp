// The lock between processes: refused at once while another process or another lock of this one
// holds it, with the holder named; free again when the holder releases it, ends or is killed.
// The same cases run against the Linux and the Windows backend (under Wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/ReplacementFile.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ChildProcess.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using Status = LockResult::Status;

// A lock_taker process on the lock file at path; its first line says what it got.
struct Taker {
  // Started from the lock_taker program beside this test.
  test::ChildProcess process;
  // Either "taken <pid>" or "held <pid> <since>"; empty if the process could not be started.
  std::string line;

  explicit Taker(const fs::path& path, bool wait = false, const fs::path& replaced = {}) {
    std::vector<std::string> arguments = {Utf8OfPath(path)};
    if (wait) arguments.push_back("wait");
    // The child also opens a replacement for the `replaced` file, leaving its temporary in that
    // folder.
    if (!replaced.empty()) arguments.insert(arguments.end(), {"replace", Utf8OfPath(replaced)});
    if (process.Start(test::ProgramBesideThisOne("lock_taker"), arguments)) {
      // Only the first line is read; the child stays alive holding what it got until its input is
      // closed, it is killed or it ends.
      line = process.ReadLine();
    }
  }
};

TEST(FileLock, ASecondLockInThisProcessIsRefusedAndNamesThisProcessUntilTheFirstIsReleased) {
  test::TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  FileLock first;
  ASSERT_EQ(TakeFolderLock(first, folder.Path()).status, Status::kTaken);
  EXPECT_TRUE(first.IsTaken());
  // An object that already holds a lock fails on a second path instead of reporting it as held.
  EXPECT_EQ(first.Take(folder.Path() / "other", LockWait::kNever).status, Status::kFailed);

  FileLock second;
  const LockResult refused = TakeFolderLock(second, folder.Path());
  EXPECT_EQ(refused.status, Status::kHeld);
  EXPECT_EQ(refused.holder.processId, CurrentProcessId());
  // The time is not known in advance, so only its length is checked against that of a timestamp in
  // the same format.
  EXPECT_EQ(refused.holder.since.size(), std::string("2026-01-31T08:00:00Z").size());
  EXPECT_FALSE(second.IsTaken());

  first.Release();
  EXPECT_FALSE(first.IsTaken());
  EXPECT_EQ(TakeFolderLock(second, folder.Path()).status, Status::kTaken);
  // The lock file stays on disk, and the next taker writes it again.
  EXPECT_TRUE(fs::exists(folder.Path() / kFolderLockName));
}

TEST(FileLock, AFolderThatDoesNotExistFailsNamingTheFile) {
  test::TemporaryFolder folder;
  FileLock lock;
  const LockResult result = TakeFolderLock(lock, folder.Path() / "missing");
  EXPECT_EQ(result.status, Status::kFailed);
  // The reason names the lock file that could not be made.
  EXPECT_NE(result.reason.find(".singrove-lock"), std::string::npos) << result.reason;
  EXPECT_FALSE(lock.IsTaken());
}

TEST(FileLock, AnotherProcessHoldingItIsNamedAndItIsFreeOnceThatProcessEnds) {
  test::TemporaryFolder folder;
  const fs::path path = folder.Path() / PathOfUtf8("晚风 lock");
  Taker holder(path);
  ASSERT_TRUE(holder.line.starts_with("taken ")) << holder.line;
  // The holder's process id follows "taken ", which is 6 characters.
  const std::uint64_t holderId = std::stoull(holder.line.substr(6));

  FileLock lock;
  const LockResult refused = lock.Take(path, LockWait::kNever);
  ASSERT_EQ(refused.status, Status::kHeld);
  EXPECT_EQ(refused.holder.processId, holderId);
  EXPECT_FALSE(refused.holder.since.empty());
  Taker other(path);
  // A second process is told the same holder and time as this one, read from the lock file.
  EXPECT_EQ(other.line, "held " + std::to_string(holderId) + " " + refused.holder.since);

  // Closing its input lets the child end normally, with exit code 0.
  holder.process.CloseInput();
  EXPECT_EQ(holder.process.Wait(), 0);
  EXPECT_EQ(lock.Take(path, LockWait::kNever).status, Status::kTaken);
  // Now this process holds it, and the child reports this process id and the time written in the
  // file.
  Taker refusedNow(path);
  EXPECT_EQ(refusedNow.line, "held " + std::to_string(CurrentProcessId()) + " " +
                                 LockHolderOfText(test::ReadFile(path)).since);
}

TEST(FileLock, AHolderKilledAtOnceLeavesNothingThatBlocksTheNextTaker) {
  test::TemporaryFolder folder;
  Taker holder(folder.Path() / kFolderLockName);
  ASSERT_TRUE(holder.line.starts_with("taken ")) << holder.line;
  FileLock lock;
  EXPECT_EQ(TakeFolderLock(lock, folder.Path()).status, Status::kHeld);
  holder.process.Kill();
  // Wait gives -1 for a killed child; the lock that it leaves behind must not block the next
  // taker.
  EXPECT_EQ(holder.process.Wait(), -1);
  EXPECT_EQ(TakeFolderLock(lock, folder.Path()).status, Status::kTaken);
  EXPECT_EQ(LockHolderOfText(test::ReadFile(folder.Path() / kFolderLockName)).processId,
            CurrentProcessId());
}

// This thread holds the lock, and a second thread releases it after 200 ms. The Taker constructor
// blocks until the child reads its line, so the release cannot happen on this thread.
TEST(FileLock, ATakerThatWaitsGetsTheLockOnceItIsReleased) {
  test::TemporaryFolder folder;
  const fs::path path = folder.Path() / "follows.json.lock";
  FileLock lock;
  ASSERT_EQ(lock.Take(path, LockWait::kUntilFree).status, Status::kTaken);
  std::thread release([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lock.Release();
  });
  Taker waiter(path, true);
  release.join();
  EXPECT_TRUE(waiter.line.starts_with("taken ")) << waiter.line;
}

// The names in a folder, "/" after a folder's.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    names.insert(Utf8OfPath(file.path().filename()) + (file.is_directory() ? "/" : ""));
  }
  return names;
}

TEST(FileLock, TheFolderLockRemovesTheTemporariesOfAWriterKilledInTheFolderAndNothingElse) {
  test::TemporaryFolder folder;
  Taker writer(folder.Path() / kFolderLockName, false, folder.Path() / "index.html");
  ASSERT_TRUE(writer.line.starts_with("taken ")) << writer.line;
  const std::string writerId = writer.line.substr(6);
  const std::set<std::string> written = NamesIn(folder.Path());
  ASSERT_EQ(written.size(), 2u);  // the lock and the writer's temporary
  // The set holds exactly two names, so the temporary is whichever one is not the lock.
  const std::string temporary =
      *written.begin() == kFolderLockName ? *written.rbegin() : *written.begin();
  // rfind at position 0 checks that the name begins with the dead writer's temporary prefix.
  ASSERT_EQ(temporary.rfind(TemporaryPrefix(std::stoull(writerId)), 0), 0u) << temporary;

  // Held by the writer: nothing is touched.
  FileLock lock;
  ASSERT_EQ(TakeFolderLock(lock, folder.Path()).status, Status::kHeld);
  // While the writer still holds the lock, a refused taker removes nothing.
  EXPECT_EQ(NamesIn(folder.Path()), written);

  writer.process.Kill();
  EXPECT_EQ(writer.process.Wait(), -1);
  // Names that are no stale temporary of ours: other files, the temporaries of running processes
  // (this one), names of another shape, and a folder.
  const std::string dead = TemporaryPrefix(std::stoull(writerId));
  // None of these is removed: a plain file, names whose shape does not fit the prefix followed by
  // a number, a name that has the prefix only in its middle.
  const std::string kept[] = {
      "notes.txt",      ".singrove-abc123",     ".singrove--1-x", ".singrove-12-",
      ".singrove-1x-y", ".singrove-counts.old", "x" + dead + "a",
  };
  for (const std::string& name : kept) std::ofstream(folder.Path() / PathOfUtf8(name)) << "k";
  // A folder with the dead writer's prefix is also kept, since only files are removed.
  fs::create_directory(folder.Path() / PathOfUtf8(dead + "folder"));
  // A live temporary of this process, which must survive the cleanup and still commit afterwards.
  ReplacementFile ours;
  ASSERT_TRUE(ours.Open(folder.Path() / "playlist.m3u8"));
  const std::set<std::string> before = NamesIn(folder.Path());

  ASSERT_EQ(TakeFolderLock(lock, folder.Path()).status, Status::kTaken);
  std::set<std::string> expected = before;
  // Taking the lock removes only the killed writer's temporary.
  expected.erase(temporary);
  EXPECT_EQ(NamesIn(folder.Path()), expected);
  EXPECT_TRUE(ours.Commit());
  EXPECT_EQ(test::ReadFile(folder.Path() / "playlist.m3u8"), "");
}

TEST(LockText, NamesTheHolderAndReadsBackWhatItCan) {
  const LockHolder holder{4242, "2026-01-31T08:00:00Z"};
  EXPECT_EQ(LockText(holder), "pid 4242\nsince 2026-01-31T08:00:00Z\n");
  struct Row {
    std::string text;
    std::uint64_t processId;
    std::string since;
  };
  // Reading is lenient: a text cut short still gives its pid, a pid that is not all digits reads
  // as 0, an empty pid reads as 0 while since is still read, the order of the lines does not
  // matter, and unknown text gives both fields empty.
  const Row rows[] = {
      {"pid 4242\nsince 2026-01-31T08:00:00Z\n", 4242, "2026-01-31T08:00:00Z"},
      {"", 0, ""},
      {"pid 12", 12, ""},  // cut short while written
      {"pid \nsince x\n", 0, "x"},
      {"pid 12a\n", 0, ""},
      {"since 2026-01-31T08:00:00Z\npid 7\n", 7, "2026-01-31T08:00:00Z"},
      {"garbage\n\n", 0, ""},
  };
  for (const Row& row : rows) {
    const LockHolder read = LockHolderOfText(row.text);
    EXPECT_EQ(read.processId, row.processId) << row.text;
    EXPECT_EQ(read.since, row.since) << row.text;
  }
}

}  // namespace
}  // namespace singrove
