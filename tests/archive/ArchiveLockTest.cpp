// One run per folder: a second archive into a folder that a run holds is refused at once and
// leaves it as it was; a holder killed outright blocks nothing. A listing that looks wrong marks
// nothing gone unless it is accepted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "platform/files/FileLock.h"
#include "tests/archive/ArchiveFixture.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFixture;
using test::IndexOf;
using test::Lines;
using test::ReadFile;
using test::Songs;

constexpr auto kLongWait = std::chrono::seconds(60);  // a bound on a wait, never a measure

// Every file in the folder with its content.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(dir)) {
    contents[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return contents;
}

// Waits until done holds; false when it never does.
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kLongWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(FolderLock, ASecondArchiveIntoAFolderInUseExits75AndChangesNothing) {
  ArchiveFixture fixture;
  const auto songs = Songs(4);
  fixture.PutUser("31", songs);
  ASSERT_EQ(fixture.Archive("31", {"--no-tags"}).code, 0);
  fs::remove(fixture.Dir() / "Song 2.m4a");

  // The first run holds the folder while its profile page does not answer.
  std::atomic<bool> asked{false};
  std::atomic<bool> answer{false};
  fixture.service.PutHandler(
      "/personal?uid=31", [&](const test::RecordedRequest&, test::Connection& connection) {
        asked = true;
        WaitUntil([&] { return answer.load(); });
        connection.Send(test::HttpResponse(
            200, "OK", {}, Gbk("<title>User 31</title><li id=\"ugc\">作品 4</li>")));
      });
  test::CliResult first;
  std::thread firstRun([&] { first = fixture.Archive("31", {"--no-tags"}); });
  ASSERT_TRUE(WaitUntil([&] { return asked.load(); }));
  const auto before = Contents(fixture.Dir());

  const test::CliResult second = fixture.Archive("31", {"--no-tags"});
  EXPECT_EQ(second.code, 75);
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find("in use by process " + std::to_string(::getpid())), std::string::npos)
      << second.err;
  EXPECT_EQ(Contents(fixture.Dir()), before);

  answer = true;
  firstRun.join();
  EXPECT_EQ(first.code, 0) << first.err;
  const auto lines = Lines(first.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "saved\tSong 2.m4a\tSong 2"), 1);
  test::ExpectArchived(fixture.Dir(), songs);
}

TEST(FolderLock, AHolderKilledOutrightBlocksNothing) {
  ArchiveFixture fixture;
  const auto songs = Songs(2);
  fixture.PutUser("32", songs);
  fs::create_directories(fixture.Dir());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FileLock lock;
    const bool taken = TakeFolderLock(lock, fixture.Dir()).status == LockResult::Status::kTaken;
    const char byte = taken ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1 || !taken) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(byte, 'y');

  const test::CliResult refused = fixture.Archive("32");
  EXPECT_EQ(refused.code, 75);
  EXPECT_NE(refused.err.find("process " + std::to_string(holder)), std::string::npos)
      << refused.err;
  EXPECT_EQ(fixture.service.Requests(), std::vector<std::string>{});

  ::kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  const test::CliResult after = fixture.Archive("32", {"--no-tags"});
  EXPECT_EQ(after.code, 0) << after.err;
  test::ExpectArchived(fixture.Dir(), songs);
}

TEST(FolderLock, TheArchiveClearsWhatKilledWritersLeftInItsFolderAndNothingElse) {
  ArchiveFixture fixture;
  const auto songs = Songs(2);
  fixture.PutUser("32", songs);
  fs::create_directories(fixture.Dir());
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(gone, &status, 0), gone);
  struct Case {
    std::string name;
    bool stays;
  };
  const Case cases[] = {
      {".singrove-" + std::to_string(gone) + "-a1b2c3", false},       // its writer is gone
      {".singrove-" + std::to_string(::getpid()) + "-d4e5f6", true},  // its writer runs
      {".singrove-notes", true},                                      // no temporary's name
  };
  for (const Case& c : cases) std::ofstream(fixture.Dir() / c.name) << "left";
  const test::CliResult result = fixture.Archive("32", {"--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  for (const Case& c : cases) EXPECT_EQ(fs::exists(fixture.Dir() / c.name), c.stays) << c.name;
  test::ExpectArchived(fixture.Dir(), songs);
}

// What the second run of a user first archived with 20 recordings is told.
struct WrongListingCase {
  const char* name;
  int listed;       // recordings the list still holds (the first of the 20)
  bool zeroWorks;   // the profile announces no works at all
  int code;         // of the run without --accept-listing
  bool suspicious;  // it says the listing looks wrong and marks nothing gone
};

TEST(WrongListing, MarksNothingGoneUnlessAccepted) {
  const WrongListingCase cases[] = {
      {"fewer than half", 9, false, 1, true},
      {"half", 10, false, 0, false},
      {"a profile of 0 works", 0, true, 1, true},
      {"an empty list", 0, false, 1, true},
  };
  for (const WrongListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveFixture fixture;
    const auto songs = Songs(20);
    fixture.PutUser("33", songs);
    ASSERT_EQ(fixture.Archive("33", {"--no-tags"}).code, 0);
    const std::vector<test::FakeRecording> kept(songs.begin(), songs.begin() + c.listed);
    fixture.PutUser("33", kept);
    if (c.zeroWorks) {
      fixture.service.Put("/personal?uid=33",
                          {.body = Gbk("<title>User 33</title><li id=\"ugc\">作品 0</li>")});
    }
    const test::CliResult result = fixture.Archive("33", {"--no-tags"});
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_EQ(result.err.find("looks wrong") != std::string::npos, c.suspicious) << result.err;
    const auto gone = [&] {
      const auto index = IndexOf(fixture.Dir());
      return std::count_if(index.begin(), index.end(), [](const auto& entry) {
        return entry.second.status == archive::EntryStatus::kGone;
      });
    };
    EXPECT_EQ(gone(), c.suspicious ? 0 : 20 - c.listed);
    if (!c.suspicious) continue;
    const test::CliResult accepted = fixture.Archive("33", {"--no-tags", "--accept-listing"});
    EXPECT_EQ(accepted.code, 0) << accepted.err;
    EXPECT_EQ(gone(), 20 - c.listed);
    for (const auto& song : songs) EXPECT_TRUE(fs::exists(fixture.Dir() / (song.title + ".m4a")));
  }
}

}  // namespace
}  // namespace singrove
