// The follow list: add, change and remove, folders stored absolute and never shared, a damaged
// file never overwritten, changes of two processes at once both kept, and a change cut off
// before its rename leaving the old list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "follow/FollowList.h"
#include "platform/files/FileNames.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ChildProcess.h"

namespace singrove::follow {
namespace {

namespace fs = std::filesystem;
using Status = ChangeResult::Status;

// Each test gets its own temporary folder, and every path it uses sits under that folder, so
// expected folders can be compared as absolute paths. The config folder does not exist until a
// change or WriteList makes it.
class FollowListTest : public ::testing::Test {
 protected:
  fs::path Config() const { return folder_.Path() / "config"; }
  fs::path ListFile() const { return Config() / kListFileName; }
  fs::path Music() const { return folder_.Path() / "Music"; }
  // Reads the list back and returns the uids in list order. An unreadable list is recorded as a
  // test failure without stopping the test, and the result is then whatever the reading holds.
  std::vector<std::string> Uids() const {
    const ListReading reading = ReadFollowList(Config());
    EXPECT_TRUE(reading.ok) << reading.problem;
    std::vector<std::string> uids;
    for (const FollowedSinger& singer : reading.list.singers) uids.push_back(singer.uid);
    return uids;
  }
  void WriteList(const std::string& text) const {
    fs::create_directories(Config());
    std::ofstream(ListFile(), std::ios::binary) << text;
  }

  test::TemporaryFolder folder_;
};

TEST_F(FollowListTest, AddsChangesAndRemovesSingersKeepingWhatAChangeDoesNotName) {
  EXPECT_TRUE(ReadFollowList(Config()).ok);  // no file yet: an empty list
  EXPECT_TRUE(ReadFollowList(Config()).list.singers.empty());

  // A uid not yet followed takes defaultDir as its folder, kDefaultJobs and tags on, and the
  // result reports added.
  ChangeResult added = Follow(Config(), {.uid = "10037", .defaultDir = Music() / "10037"});
  ASSERT_EQ(added.status, Status::kDone) << added.message;
  EXPECT_TRUE(added.added);
  EXPECT_EQ(added.singer.dir, Music() / "10037");
  EXPECT_EQ(added.singer.jobs, kDefaultJobs);
  EXPECT_TRUE(added.singer.tags);
  ASSERT_EQ(Follow(Config(), {.uid = "13000", .dir = Music() / "choir"}).status, Status::kDone);

  const ChangeResult changed =
      Follow(Config(), {.uid = "10037", .jobs = 5, .tags = false, .defaultDir = Music() / "x"});
  ASSERT_EQ(changed.status, Status::kDone) << changed.message;
  EXPECT_FALSE(changed.added);
  EXPECT_EQ(changed.singer.dir, Music() / "10037");  // without a folder, it keeps its own
  EXPECT_EQ(changed.singer.jobs, 5);
  EXPECT_FALSE(changed.singer.tags);
  ASSERT_EQ(Follow(Config(), {.uid = "10037", .tags = true}).status, Status::kDone);

  const ListReading reading = ReadFollowList(Config());
  ASSERT_TRUE(reading.ok) << reading.problem;
  // A change keeps a singer where it is in the list: 10037 was changed twice and still comes
  // before 13000.
  ASSERT_EQ(reading.list.singers.size(), 2u);
  const FollowedSinger& first = reading.list.singers[0];
  EXPECT_EQ(first.uid, "10037");
  EXPECT_EQ(first.dir, Music() / "10037");
  EXPECT_EQ(first.jobs, 5);
  EXPECT_TRUE(first.tags);
  EXPECT_EQ(reading.list.singers[1].dir, Music() / "choir");

  // Unfollow returns the removed singer's stored settings, here jobs 5. A second Unfollow of the
  // same uid reports kNotFollowed.
  const ChangeResult removed = Unfollow(Config(), "10037");
  EXPECT_EQ(removed.status, Status::kDone);
  EXPECT_EQ(removed.singer.jobs, 5);
  EXPECT_EQ(Uids(), std::vector<std::string>{"13000"});
  EXPECT_EQ(Unfollow(Config(), "10037").status, Status::kNotFollowed);
  // The list, its lock and nothing else: no temporary file stays behind.
  EXPECT_EQ(test::FolderNames(Config()),
            (std::vector<std::string>{std::string(kListFileName), std::string(kListLockName)}));
}

TEST_F(FollowListTest, StoresFoldersAbsoluteWithoutDotsOrATrailingSeparator) {
  const fs::path here = fs::current_path();
  // The working folder is switched so that the relative path resolves under the test folder. It is
  // restored before the ASSERT, so a failure cannot leave the process in that folder.
  // "songs/./a/../one/" should end up stored as <folder>/songs/one.
  fs::current_path(folder_.Path());
  const ChangeResult relative = Follow(Config(), {.uid = "1", .dir = "songs/./a/../one/"});
  fs::current_path(here);
  ASSERT_EQ(relative.status, Status::kDone) << relative.message;
  EXPECT_EQ(relative.singer.dir, folder_.Path() / "songs" / "one");
  EXPECT_EQ(ReadFollowList(Config()).list.singers.at(0).dir, folder_.Path() / "songs" / "one");
}

TEST_F(FollowListTest, RefusesAFolderOfAnotherSingerHoweverItIsSpelled) {
  const fs::path dir = Music() / "10037";
  fs::create_directories(dir);
  ASSERT_EQ(Follow(Config(), {.uid = "10037", .dir = dir}).status, Status::kDone);
  // Making a symlink can fail on some systems; in that case the link spelling is left out rather
  // than failing the test.
  std::error_code linkError;
  fs::create_directory_symlink(dir, folder_.Path() / "link", linkError);
  const std::string before = test::ReadFile(ListFile());

  std::vector<fs::path> spellings = {dir, PathOfUtf8(Utf8OfPath(dir) + "/"),
                                     Music() / "x" / ".." / "10037"};
  std::error_code relativeError;
  // fs::relative gives an empty path, with the error set, when no relative path exists.
  const fs::path relative = fs::relative(dir, relativeError);  // none across drives
  if (!relative.empty()) spellings.push_back(relative);
  if (!linkError) spellings.push_back(folder_.Path() / "link");
  for (const fs::path& spelling : spellings) {
    const ChangeResult refused = Follow(Config(), {.uid = "2", .dir = spelling});
    EXPECT_EQ(refused.status, Status::kFolderInUse) << spelling;
    EXPECT_EQ(refused.otherUid, "10037");
    EXPECT_NE(refused.message.find("10037"), std::string::npos) << refused.message;
  }
  // None of the refusals may touch the file: its bytes must match those from before the loop.
  EXPECT_EQ(test::ReadFile(ListFile()), before);
  // A singer may name its own folder again, and another folder is free.
  EXPECT_EQ(Follow(Config(), {.uid = "10037", .dir = PathOfUtf8(Utf8OfPath(dir) + "/")}).status,
            Status::kDone);
  // "100370" starts with "10037" but is another folder, so folders must not be matched by prefix.
  EXPECT_EQ(Follow(Config(), {.uid = "2", .dir = Music() / "100370"}).status, Status::kDone);
  // uid 2 already exists at this point, so defaultDir is ignored and uid 2 keeps Music/100370. The
  // folder of 10037 is therefore never claimed, and there is no conflict.
  EXPECT_EQ(Follow(Config(), {.uid = "2", .defaultDir = dir}).status, Status::kDone);  // keeps
}

TEST_F(FollowListTest, ADamagedListIsNeverOverwrittenAndTheProblemNamesTheFile) {
  // Absolute folders of this system, as JSON strings.
  const std::string a = nlohmann::json(Utf8OfPath(folder_.Path() / "a")).dump();
  const std::string b = nlohmann::json(Utf8OfPath(folder_.Path() / "b")).dump();
  struct Row {
    std::string text;
    std::string problem;  // a part of the message
  };
  // Each row is damaged text and a part of the problem it must produce. Entries are counted from
  // 1, and a uid that fails IsUid, such as "12a", is reported the same as a missing uid.
  const Row rows[] = {
      {"", "not JSON"},
      {"{\"follows\": [{\"uid\": \"1\", \"dir\": " + a + "}", "not JSON"},  // cut short
      {"[]", "no follow list"},
      {"{\"follows\": {}}", "no follow list"},
      {"{\"follows\": [1]}", "entry 1 of \"follows\" is not an object"},
      {"{\"follows\": [{\"dir\": " + a + "}]}", "entry 1 of \"follows\" has no \"uid\""},
      {"{\"follows\": [{\"uid\": \"12a\", \"dir\": " + a + "}]}", "has no \"uid\""},
      {"{\"follows\": [{\"uid\": \"1\"}]}", "has no \"dir\""},
      {"{\"follows\": [{\"uid\": \"1\", \"dir\": \"a\"}]}", "not an absolute path"},
      {"{\"follows\": [{\"uid\": \"1\", \"dir\": " + a + "}, {\"uid\": \"2\", \"dir\": " + b +
           ", "
           "\"jobs\": 9}]}",
       "entry 2 of \"follows\" has \"jobs\""},
      {"{\"follows\": [{\"uid\": \"1\", \"dir\": " + a + ", \"tags\": \"no\"}]}", "\"tags\""},
      {"{\"follows\": [{\"uid\": \"1\", \"dir\": " + a + "}, {\"uid\": \"1\", \"dir\": " + b +
           "}]}",
       "names uid 1 again"},
  };
  // For every row, the problem starts with the list file's path and ": ". Both Follow and Unfollow
  // must refuse with kUnreadableList and the same message, and the file must keep the damaged
  // text.
  for (const Row& row : rows) {
    WriteList(row.text);
    const ListReading reading = ReadFollowList(Config());
    EXPECT_FALSE(reading.ok) << row.text;
    EXPECT_TRUE(reading.problem.starts_with(Utf8OfPath(ListFile()) + ": ")) << reading.problem;
    EXPECT_NE(reading.problem.find(row.problem), std::string::npos) << reading.problem;
    const ChangeResult follow = Follow(Config(), {.uid = "3", .dir = Music() / "3"});
    EXPECT_EQ(follow.status, Status::kUnreadableList) << row.text;
    EXPECT_EQ(follow.message, reading.problem);
    EXPECT_EQ(Unfollow(Config(), "1").status, Status::kUnreadableList) << row.text;
    EXPECT_EQ(test::ReadFile(ListFile()), row.text);
  }
}

// Two changer processes each add 20 uids: 100 to 119 and 200 to 219. They are started back to back
// so that their changes overlap. Both must exit 0, meaning every change was done, and all 40 uids
// must be in the list.
TEST_F(FollowListTest, TwoProcessesChangingTheListAtOnceKeepEveryChange) {
  std::vector<std::string> first = {Utf8OfPath(Config()), "add", Utf8OfPath(Music())};
  std::vector<std::string> second = first;
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    first.push_back(std::to_string(100 + i));
    second.push_back(std::to_string(200 + i));
    expected.push_back(first.back());
    expected.push_back(second.back());
  }
  test::ChildProcess one, two;
  const fs::path changer = test::ProgramBesideThisOne("follow_changer");
  ASSERT_TRUE(one.Start(changer, first));
  ASSERT_TRUE(two.Start(changer, second));
  EXPECT_EQ(one.Wait(), 0);
  EXPECT_EQ(two.Wait(), 0);
  std::vector<std::string> uids = Uids();
  // The two processes interleave in no fixed order, so both sides are sorted before the
  // comparison.
  std::sort(uids.begin(), uids.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(uids, expected);
}

// In crash mode the changer's callback prints "crashing" and exits with 3 before the new list
// replaces the old. Code 3 tells this exit apart from the return 1 that follows Follow returning.
TEST_F(FollowListTest, AChangeCutOffBeforeItsRenameLeavesTheOldList) {
  ASSERT_EQ(Follow(Config(), {.uid = "1", .dir = Music() / "1"}).status, Status::kDone);
  const std::string before = test::ReadFile(ListFile());
  test::ChildProcess changer;
  ASSERT_TRUE(changer.Start(test::ProgramBesideThisOne("follow_changer"),
                            {Utf8OfPath(Config()), "crash", "2", Utf8OfPath(Music() / "2")}));
  // Reading the line first confirms that the child got as far as the callback before the file is
  // inspected.
  EXPECT_EQ(changer.ReadLine(), "crashing");
  EXPECT_EQ(changer.Wait(), 3);
  EXPECT_EQ(test::ReadFile(ListFile()), before);
  EXPECT_EQ(Uids(), std::vector<std::string>{"1"});
  // The lock died with the process: the next change goes ahead.
  EXPECT_EQ(Follow(Config(), {.uid = "2", .dir = Music() / "2"}).status, Status::kDone);
  EXPECT_EQ(Uids(), (std::vector<std::string>{"1", "2"}));
}

// Only digits and hyphens are accepted. The empty string, a space and anything path-like are
// refused.
TEST(Uid, IsDigitsAndHyphens) {
  EXPECT_TRUE(IsUid("10037"));
  EXPECT_TRUE(IsUid("-5"));
  EXPECT_FALSE(IsUid(""));
  EXPECT_FALSE(IsUid("1 2"));
  EXPECT_FALSE(IsUid("../1"));
}

}  // namespace
}  // namespace singrove::follow
