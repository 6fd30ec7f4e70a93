// follow, unfollow and following on the command line: the list in the configuration folder, the
// default folder, folders stored absolute and never shared, a damaged list left as it is with
// exit 2, and the last sync from the run log.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/ArchiveIndex.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "platform/files/FileNames.h"
#include "tests/cli/CliRun.h"
#include "tests/support/ScopedAppFolders.h"
#include "tests/support/TestHome.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// Each test gets a fresh home_ and a folders_ built from its path. Members are built in
// declaration order, so home_ must stay above folders_, whose initializer reads home_.Path().
class FollowCommands : public ::testing::Test {
 protected:
  // With Home/Music present, follow's default folder is Music/<uid>.
  // WithoutAMusicFolderTheDefaultIsInTheHomeFolder removes it to reach the fallback.
  FollowCommands() { fs::create_directories(home_.Path() / "Music"); }

  fs::path Home() const { return home_.Path(); }
  // The tests check this file's existence and its exact bytes to prove that a refused or wrong
  // command left the list untouched.
  fs::path ListFile() const { return Home() / "config" / "singrove" / "follows.json"; }
  // The run log is appended here by follow::AppendRunRecord, and following reads the last sync of
  // each uid from it.
  fs::path State() const { return Home() / "state" / "singrove"; }

  test::TestHome home_;
  test::ScopedAppFolders folders_{home_.Path()};
};

TEST_F(FollowCommands, FollowAddsWithTheMusicFolderByDefaultAndChangesWhatItNames) {
  // With no folder and no options, the defaults show in the reply: Music/<uid>, 3 at once, tags.
  CliResult added = RunCli({"follow", "10037"});
  EXPECT_EQ(added.code, 0) << added.err;
  const std::string dir = Utf8OfPath(Home() / "Music" / "10037");
  EXPECT_EQ(added.out, "following 10037 in " + dir + " (3 at once, tags)\n");
  EXPECT_EQ(added.err, "");
  EXPECT_TRUE(fs::exists(ListFile()));

  // Options may stand before or after the uid. Following a uid already in the list answers
  // "changed" and keeps its folder.
  const CliResult changed = RunCli({"follow", "--jobs", "5", "10037", "--no-tags"});
  EXPECT_EQ(changed.code, 0) << changed.err;
  EXPECT_EQ(changed.out, "changed 10037 in " + dir + " (5 at once, no tags)\n");
  // Only --tags is given, yet the jobs stay at 5 from the call before, so a change keeps every
  // setting it does not name.
  EXPECT_EQ(RunCli({"follow", "--tags", "10037"}).out,
            "changed 10037 in " + dir + " (5 at once, tags)\n");

  const fs::path here = fs::current_path();
  // The relative folder below resolves against the working folder, so the test moves into Home and
  // moves back right after the run.
  fs::current_path(Home());
  // "--" ends the options, so "-5" is taken as a uid. "songs/../choir/" is stored absolute as
  // Home/choir, without the ".." or the trailing slash, and "songs" is never created.
  const CliResult relative = RunCli({"follow", "--jobs=2", "--", "-5", "songs/../choir/"});
  fs::current_path(here);
  EXPECT_EQ(relative.code, 0) << relative.err;
  EXPECT_EQ(relative.out,
            "following -5 in " + Utf8OfPath(Home() / "choir") + " (2 at once, tags)\n");

  const CliResult following = RunCli({"following"});
  EXPECT_EQ(following.code, 0) << following.err;
  // Rows come in the order followed. Columns: uid, name (the uid until a sync names it), folder,
  // recordings, last sync end or "never", new, failed, status ("-" with no sync).
  EXPECT_EQ(following.out, "10037\t10037\t" + dir + "\t0\tnever\t0\t0\t-\n-5\t-5\t" +
                               Utf8OfPath(Home() / "choir") + "\t0\tnever\t0\t0\t-\n");
}

TEST_F(FollowCommands, WithoutAMusicFolderTheDefaultIsInTheHomeFolder) {
  // With Music gone, the default falls back to Home/<uid>, here Home/7.
  fs::remove(Home() / "Music");
  const CliResult added = RunCli({"follow", "7"});
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "following 7 in " + Utf8OfPath(Home() / "7") + " (3 at once, tags)\n");
}

TEST_F(FollowCommands, AFolderThatAnotherSingerUsesIsRefusedWithExit2) {
  ASSERT_EQ(RunCli({"follow", "1", Utf8OfPath(Home() / "a")}).code, 0);
  const std::string before = test::ReadFile(ListFile());
  // Home/b is never created, yet Home/b/../a/ is still matched to uid 1's folder Home/a. The error
  // names that folder, not the text given.
  const CliResult refused = RunCli({"follow", "2", Utf8OfPath(Home() / "b" / ".." / "a") + "/"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "singrove: the folder " + Utf8OfPath(Home() / "a") +
                             " is the folder of followed uid 1\n");
  // The refusal leaves the list byte for byte as it was.
  EXPECT_EQ(test::ReadFile(ListFile()), before);
}

TEST_F(FollowCommands, UnfollowRemovesTheSingerAndRefusesOneNotFollowed) {
  ASSERT_EQ(RunCli({"follow", "1", Utf8OfPath(Home() / "a")}).code, 0);
  const CliResult removed = RunCli({"unfollow", "1"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_EQ(removed.out, "unfollowed 1 (its folder " + Utf8OfPath(Home() / "a") + " stays)\n");
  const CliResult again = RunCli({"unfollow", "1"});
  EXPECT_EQ(again.code, 2);
  EXPECT_EQ(again.err, "singrove: uid 1 is not followed\n");
  // With the only singer gone, following prints nothing and still exits 0.
  EXPECT_EQ(RunCli({"following"}).out, "");
}

TEST_F(FollowCommands, ADamagedListIsLeftAsItIsAndEveryCommandSaysWhichFileAndWhatIsWrong) {
  fs::create_directories(ListFile().parent_path());
  // The JSON is cut short (the array and object are never closed), so the list cannot be parsed.
  const std::string damaged = "{\"follows\": [{\"uid\": \"1\", \"dir\": \"/a\"}";
  std::ofstream(ListFile(), std::ios::binary) << damaged;
  // Read-only commands fail the same way: exit 2, with the file's path and "not JSON (" plus a
  // reason.
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"follow", "2"}, {"unfollow", "1"}, {"following"}, {"following", "--json"}}) {
    const CliResult result = RunCli(command);
    EXPECT_EQ(result.code, 2) << command[0];
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("singrove: " + Utf8OfPath(ListFile()) + ": not JSON ("))
        << result.err;
    // Checked after every command, so follow and unfollow must not write over a list they could
    // not read.
    EXPECT_EQ(test::ReadFile(ListFile()), damaged);
  }
}

TEST_F(FollowCommands, AWrongCommandLineExitsWith2AndChangesNothing) {
  // Among these: a missing uid, a uid that is not a number, too many arguments, jobs of 9, a
  // --jobs that takes the uid as its value or has none, --json where it is not an option, and a
  // value given to --tags.
  const std::vector<std::vector<std::string>> rows = {
      {"follow"},
      {"follow", "abc"},
      {"follow", "1", "a", "b"},
      {"follow", "--jobs", "9", "1"},
      {"follow", "--jobs", "1"},
      {"follow", "1", "--jobs"},
      {"follow", "--json", "1"},
      {"follow", "--tags=1", "1"},
      {"unfollow"},
      {"unfollow", "1", "2"},
      {"unfollow", "--json", "1"},
      {"following", "x"},
      {"following", "--jobs", "1"},
  };
  for (const std::vector<std::string>& row : rows) {
    const CliResult result = RunCli(row);
    EXPECT_EQ(result.code, 2) << row.back();
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("singrove: ")) << result.err;
    // The hint names the command that was run, taken from row[0].
    EXPECT_NE(result.err.find("Try 'singrove " + row[0] + " --help'"), std::string::npos);
  }
  // None of the wrong lines created the list file.
  EXPECT_FALSE(fs::exists(ListFile()));
  // Help goes to standard output, and unfollow also takes -h.
  EXPECT_TRUE(RunCli({"follow", "--help"}).out.starts_with("Usage: singrove follow"));
  EXPECT_TRUE(RunCli({"unfollow", "-h"}).out.starts_with("Usage: singrove unfollow"));
  EXPECT_TRUE(RunCli({"following", "--help"}).out.starts_with("Usage: singrove following"));
}

TEST_F(FollowCommands, FollowingShowsTheRecordingsInTheFolderAndTheLastSyncOfTheRunLog) {
  const fs::path dir = Home() / "a";
  ASSERT_EQ(RunCli({"follow", "1", Utf8OfPath(dir)}).code, 0);
  ASSERT_EQ(RunCli({"follow", "2", Utf8OfPath(Home() / "b")}).code, 0);
  // The index file is written straight into the folder, so the folder has to exist first.
  fs::create_directories(dir);
  {
    std::ofstream index(dir / archive::kIndexFileName, std::ios::binary);
    // Two saved, one failed, one gone: the recordings column below reads 2, so only kSaved lines
    // count.
    for (const auto& [shareId, status] : {std::pair{"s1", archive::EntryStatus::kSaved},
                                          std::pair{"s2", archive::EntryStatus::kSaved},
                                          std::pair{"s3", archive::EntryStatus::kFailed},
                                          std::pair{"s4", archive::EntryStatus::kGone}}) {
      archive::IndexEntry entry;
      entry.uid = "1";
      entry.shareId = shareId;
      entry.status = status;
      index << archive::IndexLine(entry) << "\n";
    }
  }
  using nlohmann::json;
  // The tab row shows the sizes of "new" (2) and "failed" (1), the name and the status. "present"
  // appears nowhere in either form.
  const json singer = {{"uid", "1"},
                       {"name", "晚风"},
                       {"new", json::array({json::object(), json::object()})},
                       {"present", 1},
                       {"failed", json::array({json::object()})},
                       {"gone", json::array()},
                       {"status", "failed"}};
  // The tab row shows this record's "end". The JSON lastSync carries "start", "end" and "by" as
  // well.
  ASSERT_TRUE(follow::AppendRunRecord(State(), {{"start", "2026-01-31T08:00:00Z"},
                                                {"end", "2026-01-31T08:05:00Z"},
                                                {"by", "schedule"},
                                                {"exit", 1},
                                                {"singers", json::array({singer})}}));
  const CliResult lines = RunCli({"following"});
  EXPECT_EQ(lines.code, 0) << lines.err;
  // Uid 2 has no record in the log, so its row keeps the never-synced values and its uid as its
  // name.
  EXPECT_EQ(lines.out, "1\t晚风\t" + Utf8OfPath(dir) + "\t2\t2026-01-31T08:05:00Z\t2\t1\tfailed\n" +
                           "2\t2\t" + Utf8OfPath(Home() / "b") + "\t0\tnever\t0\t0\t-\n");

  const CliResult objects = RunCli({"following", "--json"});
  EXPECT_EQ(objects.code, 0) << objects.err;
  const std::vector<std::string> rows = test::Lines(objects.out);
  ASSERT_EQ(rows.size(), 2u);
  // In JSON the jobs and tags are given too (the defaults 3 and true here), and lastSync holds
  // counts, not the arrays of the log.
  EXPECT_EQ(json::parse(rows[0]), json({{"uid", "1"},
                                        {"name", "晚风"},
                                        {"dir", Utf8OfPath(dir)},
                                        {"jobs", 3},
                                        {"tags", true},
                                        {"recordings", 2},
                                        {"lastSync",
                                         {{"start", "2026-01-31T08:00:00Z"},
                                          {"end", "2026-01-31T08:05:00Z"},
                                          {"by", "schedule"},
                                          {"new", 2},
                                          {"failed", 1},
                                          {"status", "failed"}}}}));
  // A singer never synced has a null lastSync rather than zero counts.
  EXPECT_EQ(json::parse(rows[1])["lastSync"], nullptr);
  EXPECT_EQ(json::parse(rows[1])["name"], "2");
}

}  // namespace
}  // namespace singrove
