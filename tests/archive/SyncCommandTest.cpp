// sync against a staged service with three followed singers: the first sync saves all, the next
// ones report exactly what is new and what is gone, a listing that looks wrong marks nothing gone
// until it is accepted, one singer's failure or lock leaves the others synced, and every sync
// that starts leaves one run-log line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "follow/RunLog.h"
#include "platform/files/AppFolders.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/ScopedAppFolders.h"
#include "tests/support/TestHome.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FakeRecording;
using test::GoneIn;
using test::Lines;
using test::RunCli;
using test::SongsOf;

// Each test gets a fresh home, app folders pointed at it, a staged service, and three followed
// singers (41, 42, 43), each saving into its own folder; the helpers run sync and read its JSON
// lines.
class SyncCommand : public ::testing::Test {
 protected:
  // Stages each singer's recordings before following it, and stops the test if a follow exits
  // nonzero, since every later sync assumes all three are followed. Only 41 gets a named profile
  // here; the tests expect 42 and 43 to be reported as "User 42" and "User 43".
  void SetUp() override {
    for (const auto& [uid, songs] : songs_) {
      fixture_.PutUser(uid, songs);
      const test::CliResult followed = RunCli({"follow", uid, Utf8OfPath(Dir(uid))});
      ASSERT_EQ(followed.code, 0) << followed.err;
    }
    // The service titles a profile page "NAME的主页 - Singrove".
    Profile("41", "晚风的主页 - Singrove", 3);
  }

  // E.g. Dir("42") is the fixture folder joined with "singer 42"; the follow in SetUp and every
  // archive check use this same path, so they must agree.
  fs::path Dir(const std::string& uid) const { return fixture_.folder.Path() / ("singer " + uid); }
  static fs::path State() { return StateFolder(); }
  // The page is GBK-encoded HTML: the title carries the name and the ugc item the work count. E.g.
  // Profile("42", "User 42", 0) claims 0 works, which the listing test uses to make 42's listing
  // look wrong.
  void Profile(const std::string& uid, const std::string& title, int works) {
    fixture_.service.Put("/personal?uid=" + uid,
                         {.body = Gbk("<title>" + title + "</title><li id=\"ugc\">作品 " +
                                      std::to_string(works) + "</li>")});
  }

  // Runs sync --json with the arguments; its code, and its objects by uid.
  struct Sync {
    int code = -1;
    std::map<std::string, json> singers;
    std::vector<std::string> order;
    std::string err;
  };
  // Prepends "sync --json" and parses each stdout line as one JSON object keyed by its "uid";
  // order keeps the line sequence so tests can check which singers ran and in what order. A line
  // that is not JSON makes json::parse throw, failing the test.
  Sync RunSync(std::vector<std::string> arguments = {}) const {
    arguments.insert(arguments.begin(), {"sync", "--json"});
    const test::CliResult result = RunCli(arguments);
    Sync sync;
    sync.code = result.code;
    sync.err = result.err;
    for (const std::string& line : Lines(result.out)) {
      const json object = json::parse(line);
      sync.order.push_back(object["uid"]);
      sync.singers[object["uid"]] = object;
    }
    return sync;
  }

  // Uses "" where an object has no "file", so a missing field shows up as a mismatched name rather
  // than an exception.
  static std::vector<std::string> Files(const json& list) {
    std::vector<std::string> files;
    for (const json& recording : list) files.push_back(recording.value("file", ""));
    return files;
  }

  // Members are built in declaration order, so home_ exists before folders_ takes its path, and
  // both come before fixture_.
  test::TestHome home_;
  test::ScopedAppFolders folders_{home_.Path()};
  test::ArchiveFixture fixture_;
  // Three, two and four recordings; tests edit this map and stage it again to make a listing grow
  // or shrink.
  std::map<std::string, std::vector<FakeRecording>> songs_ = {
      {"41", SongsOf("a", 3)}, {"42", SongsOf("b", 2)}, {"43", SongsOf("c", 4)}};
};

TEST_F(SyncCommand, SavesAllThenReportsExactlyWhatIsNewAndWhatIsGone) {
  const Sync first = RunSync();
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.err, "");  // off a terminal only warnings, failures and listing problems
  EXPECT_EQ(first.order, (std::vector<std::string>{"41", "42", "43"}));
  for (const auto& [uid, songs] : songs_) {
    const json& singer = first.singers.at(uid);
    EXPECT_EQ(singer["status"], "ok") << uid;
    EXPECT_EQ(singer["new"].size(), songs.size()) << uid;
    EXPECT_EQ(singer["dir"], Utf8OfPath(Dir(uid)));
    test::ExpectArchived(Dir(uid), songs);
  }
  EXPECT_EQ(first.singers.at("41")["name"], "晚风");
  EXPECT_EQ(first.singers.at("42")["name"], "User 42");

  // One recording more for 42, one fewer for 43.
  songs_["42"].push_back(SongsOf("b", 3).back());
  // SongsOf("b", 3).back() is the third "b" recording, so 42's listing grows from two to three.
  fixture_.PutUser("42", songs_["42"]);
  // Drops 43's last recording: four listed become three.
  fixture_.PutUser("43", {songs_["43"].begin(), songs_["43"].end() - 1});
  const Sync second = RunSync();
  EXPECT_EQ(second.code, 0) << second.err;
  // Only the added recording is new, and its file is named from its title.
  EXPECT_EQ(Files(second.singers.at("42")["new"]), std::vector<std::string>{"b 3.m4a"});
  EXPECT_EQ(second.singers.at("42")["present"], 2);
  EXPECT_EQ(second.singers.at("41")["new"].size(), 0u);
  EXPECT_EQ(second.singers.at("43")["new"].size(), 0u);
  // The dropped fourth recording of 43 is reported gone under its file name.
  EXPECT_EQ(Files(second.singers.at("43")["gone"]), std::vector<std::string>{"c 4.m4a"});
  EXPECT_EQ(second.singers.at("42")["gone"].size(), 0u);

  // A gone recording is not gone again in the next sync; the text lists the new files.
  const test::CliResult third = RunCli({"sync", "43"});
  EXPECT_EQ(third.code, 0) << third.err;
  // The text form is tab-separated: name, uid, counts, status. 43 shows 3 present and 0 gone,
  // since its fourth was already marked gone by the sync before.
  EXPECT_EQ(third.out, "User 43\t43\t0 new\t3 present\t0 failed\t0 gone\tok\n");

  // Three syncs ran, so three records: the first covered all three singers, the third only 43, the
  // one named on its command line.
  const auto records = follow::ReadRunRecords(State());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["by"], "hand");
  EXPECT_EQ(records[0]["exit"], 0);
  EXPECT_EQ(records[0]["singers"].size(), 3u);
  EXPECT_EQ(records[2]["singers"].size(), 1u);
  EXPECT_FALSE(records[0]["start"].get<std::string>().empty());
  EXPECT_FALSE(records[0]["end"].get<std::string>().empty());
}

TEST_F(SyncCommand, AListingThatLooksWrongMarksNothingGoneUntilAccepted) {
  ASSERT_EQ(RunSync().code, 0);
  fixture_.PutUser("41", {songs_["41"][0]});  // 1 of 3: fewer than half
  Profile("42", "User 42", 0);                // a profile of 0 works
  // --scheduled is what makes this record's "by" read "schedule" below.
  const Sync wrong = RunSync({"--scheduled"});
  // Exit code 1 while 43 still syncs as "ok": a suspicious listing fails the run without stopping
  // the other singers.
  EXPECT_EQ(wrong.code, 1) << wrong.err;
  EXPECT_EQ(wrong.singers.at("41")["status"], "suspicious");
  EXPECT_EQ(wrong.singers.at("42")["status"], "suspicious");
  EXPECT_EQ(wrong.singers.at("43")["status"], "ok");
  EXPECT_NE(wrong.err.find("--accept-listing"), std::string::npos) << wrong.err;
  // Neither suspicious singer had anything marked gone.
  EXPECT_EQ(GoneIn(Dir("41")) + GoneIn(Dir("42")), 0u);
  const auto records = follow::ReadRunRecords(State());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["by"], "schedule");
  EXPECT_EQ(records[1]["exit"], 1);

  // Only the named singers run. Once their listings are accepted, the test expects two recordings
  // gone for each: for 41, the two no longer listed of its three.
  const Sync accepted = RunSync({"--accept-listing", "41", "42"});
  EXPECT_EQ(accepted.code, 0) << accepted.err;
  EXPECT_EQ(accepted.order, (std::vector<std::string>{"41", "42"}));
  EXPECT_EQ(accepted.singers.at("41")["gone"].size(), 2u);
  EXPECT_EQ(accepted.singers.at("42")["gone"].size(), 2u);
  EXPECT_EQ(GoneIn(Dir("41")), 2u);
  EXPECT_EQ(GoneIn(Dir("42")), 2u);
}

TEST_F(SyncCommand, ASingerThatFailsOrIsLockedLeavesTheOthersSynced) {
  // 42's profile answers 404, which the test expects to leave 42 "incomplete".
  fixture_.service.Put("/personal?uid=42", {.status = 404, .body = "no"});
  // Only a2's audio fails, so 41 ends "failed" with that one recording listed and its other two
  // saved as new.
  fixture_.service.Put(fixture_.AudioTarget("a2"), {.status = 404, .body = "no"});
  const Sync failing = RunSync();
  EXPECT_EQ(failing.code, 1);
  EXPECT_EQ(failing.singers.at("42")["status"], "incomplete");
  const json& withAFailure = failing.singers.at("41");
  EXPECT_EQ(withAFailure["status"], "failed");
  ASSERT_EQ(withAFailure["failed"].size(), 1u);
  EXPECT_EQ(withAFailure["failed"][0]["shareId"], "a2");
  EXPECT_FALSE(withAFailure["failed"][0]["reason"].get<std::string>().empty());
  EXPECT_EQ(withAFailure["new"].size(), 2u);
  EXPECT_EQ(failing.singers.at("43")["status"], "ok");
  test::ExpectArchived(Dir("43"), songs_["43"]);
  // Stages 41 again so the next sync no longer meets the failing staging.
  fixture_.PutUser("41", songs_["41"]);

  // A singer whose folder another run holds keeps the name the last sync read.
  fixture_.PutUser("42", songs_["42"]);
  // Holds 43's folder lock from inside the test as another run would.
  FileLock held;
  ASSERT_EQ(TakeFolderLock(held, Dir("43")).status, LockResult::Status::kTaken);
  const Sync locked = RunSync();
  // Exit code 75 when a singer is locked, even though 41 and 42 sync fine.
  EXPECT_EQ(locked.code, 75) << locked.err;
  EXPECT_EQ(locked.singers.at("43")["status"], "locked");
  EXPECT_EQ(locked.singers.at("43")["name"], "User 43");
  EXPECT_EQ(locked.singers.at("41")["status"], "ok");
  EXPECT_EQ(locked.singers.at("42")["status"], "ok");
  EXPECT_EQ(locked.singers.at("42")["new"].size(), 2u);
  // Once released, a sync of 43 alone finds all four recordings present.
  held.Release();
  EXPECT_EQ(RunSync({"43"}).singers.at("43")["present"], 4);
}

TEST_F(SyncCommand, AWrongCommandLineOrAUidNotFollowedEndsWith2AndNoRunLogLine) {
  const std::vector<std::vector<std::string>> wrong = {
      {"sync", "44"}, {"sync", "--bogus"}, {"sync", "4x"}};
  // "44" is not followed, "--bogus" is no option and "4x" is no uid; each ends with 2 and nothing
  // on stdout.
  for (const auto& arguments : wrong) {
    const test::CliResult result = RunCli(arguments);
    EXPECT_EQ(result.code, 2) << arguments[1];
    EXPECT_EQ(result.out, "");
  }
  // No run-log file exists at all and no request reached the service, so none of these runs got as
  // far as syncing.
  EXPECT_FALSE(fs::exists(State() / follow::kRunLogFileName));
  EXPECT_TRUE(fixture_.service.Requests().empty());
}

}  // namespace
}  // namespace singrove
