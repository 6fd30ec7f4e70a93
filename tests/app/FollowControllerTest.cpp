// The follow window's controller on the headless toolkit, against the fake service: the follow
// list, the syncs and the schedule as the window shows them, through the same files as the
// command line (the list, the run log, the folders' locks). No display.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ArchiveController.h"
#include "app/ArchiveWindows.h"
#include "app/FolderPage.h"
#include "app/FollowScheduler.h"
#include "app/FollowWindows.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "platform/files/AppFolders.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/headless/HeadlessToolkit.h"
#include "tests/app/FollowedSingers.h"
#include "tests/app/TickUntil.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/FakeFollowScheduler.h"
#include "tests/support/FolderHeldElsewhere.h"
#include "tests/support/ScopedAppFolders.h"
#include "tests/support/TestHome.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::FakeRecording;
using test::GoneIn;
using test::SongsOf;
using test::TickUntil;

// Each test gets its own home, app folders inside it, an archive fixture that serves singers, a
// fake scheduler and a headless toolkit. Members are built in declaration order, so home_ must
// come before folders_, which is initialized from home_.Path().
class FollowControllerTest : public ::testing::Test {
 protected:
  // The toolkit and scheduler are installed before any window opens, so every window and schedule
  // change in a test goes through these fakes.
  void SetUp() override {
    UseToolkit(&toolkit_);
    UseFollowScheduler(&scheduler_);
  }
  // The follow window and archive windows are closed while the toolkit and scheduler they were
  // opened with are still installed; only then are those unhooked.
  void TearDown() override {
    CloseFollowWindow();
    ArchiveController::CloseAll();
    UseFollowScheduler(nullptr);
    UseToolkit(nullptr);
  }

  // The fixture gives each uid a folder of its own, and it is the same folder on every call within
  // a test.
  fs::path Dir(const std::string& uid) const { return test::SingerFolder(fixture_, uid); }
  // Follows uid into Dir(uid) with count recordings "<prefix> k" on the service.
  void Follow(const std::string& uid, const std::string& prefix, int count) {
    // songs_ keeps each singer's recordings so a test can compare them with the archived folder
    // later, or add one and serve the longer list again.
    songs_[uid] = SongsOf(prefix, count);
    test::FollowSinger(fixture_, uid, songs_[uid]);
  }
  // Opens the follow window as "关注…" does.
  HeadlessFollowWindow* Open() {
    // A failed open gives null. Otherwise the newest headless follow window is taken, which is
    // also the already-open window when OpenFollowWindow raises it instead of making a second one.
    if (!OpenFollowWindow()) return nullptr;
    return toolkit_.FollowWindows().back().get();
  }
  // Presses "立即同步" for uids (all when empty) and ticks until the sync ended.
  static bool Synced(HeadlessFollowWindow& window, const std::vector<std::string>& uids = {}) {
    // Sync returns false when the button is refused, for example while a sync is already running.
    // The result is false when TickUntil gave up before the phase came back to idle.
    if (!window.Sync(uids)) return false;
    return TickUntil(window, [&window] { return window.Phase() == FollowPhase::kIdle; });
  }
  // The uids come back in the list's own order, so a comparison also checks the order.
  static std::vector<std::string> Uids(const follow::FollowList& list) {
    std::vector<std::string> uids;
    for (const follow::FollowedSinger& singer : list.singers) uids.push_back(singer.uid);
    return uids;
  }
  // The list is read fresh from the configuration folder, so it shows what the window saved rather
  // than what the window displays.
  static follow::FollowList List() { return follow::ReadFollowList(ConfigurationFolder()).list; }
  // The run log holds one record per sync run, oldest first; tests index it as [0], [1] or back().
  static std::vector<nlohmann::json> Records() { return follow::ReadRunRecords(StateFolder()); }

  test::TestHome home_;
  test::ScopedAppFolders folders_{home_.Path()};
  test::ArchiveFixture fixture_;
  // A std::map keeps the singers in uid order, which is also the order the tests follow them in.
  std::map<std::string, std::vector<FakeRecording>> songs_;
  test::FakeFollowScheduler scheduler_;
  HeadlessToolkit toolkit_;  // after the fixture: its windows close first
};

// One window goes through a table of cases in turn. Each case checks only what it added to the
// folder proposals and summaries, and the state of the list after it.
TEST_F(FollowControllerTest, AddProposesTheCommandLinesFolderAndSaysWhatStandsInTheWay) {
  Follow("41", "a", 1);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Rows().size(), 1u);
  // Opening again returns the same window and raises it, so Raised() counts 1.
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(window->Raised(), 1);

  struct Case {
    const char* name;
    std::optional<std::string> typed;
    std::optional<std::string> folder;  // the answer to the folder choice
    bool asksFolder;
    std::vector<std::string> followed;  // the list after it
    std::string summary;                // "" when nothing is said
  };
  // Paths are compared as ArchivePathText, the form the window shows and quotes in its summaries.
  const std::string otherDir = ArchivePathText(Dir("41"));
  const std::string newDir = ArchivePathText(Dir("50"));
  const Case cases[] = {
      {"cancelled uid", std::nullopt, std::nullopt, false, {"41"}, ""},
      {"not a uid", "12a", std::nullopt, false, {"41"}, FollowNotUidText("12a")},
      {"followed already", "41", std::nullopt, false, {"41"}, "已经关注了 41"},
      {"cancelled folder", "50", std::nullopt, true, {"41"}, ""},
      {"another singer's folder", "50", otherDir, true, {"41"}, FollowFolderTakenText("41")},
      {"a new singer", " 50", newDir, true, {"41", "50"}, "已关注 50：" + newDir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts are taken before each case, so an unchanged summary count means the case said
    // nothing.
    const std::size_t summaries = window->Summaries().size();
    const std::size_t proposals = window->FoldersProposed().size();
    // The answers are set before Add, which asks for them. The folder is only answered in cases
    // that are expected to get that far.
    window->AnswerText(c.typed);
    if (c.asksFolder) window->AnswerFolder(c.folder);
    // Add succeeds as a press even when it is cancelled or refused; the outcome shows in the
    // summary and the list.
    ASSERT_TRUE(window->Add());
    EXPECT_EQ(window->FoldersProposed().size(), proposals + (c.asksFolder ? 1 : 0));
    if (c.asksFolder) {
      // The folder proposed is always the default archive folder of 50, whatever was chosen in
      // earlier cases.
      EXPECT_EQ(window->FoldersProposed().back(), ArchivePathText(DefaultArchiveFolder("50")));
    }
    EXPECT_EQ(Uids(List()), c.followed);
    if (c.summary.empty()) {
      EXPECT_EQ(window->Summaries().size(), summaries);
    } else {
      EXPECT_EQ(window->Summary(), c.summary);
    }
  }
  // The new row shows the chosen folder, no recordings and no sync yet.
  ASSERT_NE(window->Row("50"), nullptr);
  EXPECT_EQ(window->Row("50")->folder, newDir);
  EXPECT_EQ(window->Row("50")->recordings, 0u);
  EXPECT_EQ(FollowLastSyncText(window->Row("50")->last), "从未同步");
}

// Three singers with 3, 2 and 4 recordings make 9 new recordings in the first sync.
TEST_F(FollowControllerTest, SyncsInTheListsOrderThenOnlyWhatIsNewWithARunLogLineEachTime) {
  Follow("41", "a", 3);
  Follow("42", "b", 2);
  Follow("43", "c", 4);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Synced(*window));
  EXPECT_EQ(window->Summary(), FollowSyncSummary(3, 9, 0, false));
  // Each singer's folder holds exactly its recordings, and its row shows them all as added by a
  // sync that ended "ok".
  for (const auto& [uid, songs] : songs_) {
    SCOPED_TRACE(uid);
    test::ExpectArchived(Dir(uid), songs);
    const FollowRow* row = window->Row(uid);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "User " + uid);
    EXPECT_EQ(row->recordings, songs.size());
    EXPECT_EQ(row->last.added, songs.size());
    EXPECT_EQ(row->last.status, "ok");
    EXPECT_EQ(row->state, FollowRowState::kIdle);
  }
  // The last singer waited while the others synced, then showed its progress.
  const std::vector<std::string> states = window->StatesShown("43");
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[1], "等待");
  EXPECT_NE(std::find(states.begin(), states.end(), "同步中 4 / 4"), states.end());
  // A sync started from the window is logged as "hand". The record lists the singers in the list's
  // order.
  std::vector<nlohmann::json> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["by"], "hand");
  EXPECT_EQ(records[0]["exit"], 0);
  ASSERT_EQ(records[0]["singers"].size(), 3u);
  EXPECT_EQ(records[0]["singers"][0]["uid"], "41");
  EXPECT_EQ(records[0]["singers"][2]["uid"], "43");

  // A recording appears for one singer; the next sync of the selected singers saves only it.
  songs_["42"].push_back(SongsOf("b", 3)[2]);
  fixture_.PutUser("42", songs_["42"]);
  // The uids are passed out of order on purpose. The record still follows the list: 41 with
  // nothing new, then 42 with 1 new and 2 already present.
  ASSERT_TRUE(Synced(*window, {"42", "41"}));
  records = Records();
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[1]["singers"].size(), 2u);
  EXPECT_EQ(records[1]["singers"][0]["uid"], "41");  // the list's order
  EXPECT_EQ(records[1]["singers"][0]["new"].size(), 0u);
  EXPECT_EQ(records[1]["singers"][1]["new"].size(), 1u);
  EXPECT_EQ(records[1]["singers"][1]["present"], 2);
  EXPECT_EQ(window->Row("42")->last.added, 1u);
  EXPECT_EQ(window->Row("42")->recordings, 3u);
  EXPECT_EQ(window->Row("43")->last.added, 4u);  // not synced this time
  test::ExpectArchived(Dir("42"), songs_["42"]);
}

// The folders' indexes are counted off the window's thread: a window opened on saved folders
// shows what each holds once counted, and a count does not undo what a later sync showed.
TEST_F(FollowControllerTest, AWindowOpenedOnSavedFoldersShowsWhatEachHolds) {
  // The first window syncs and closes, so the second one opens on folders that already hold 3 and
  // 2 recordings.
  Follow("41", "a", 3);
  Follow("42", "b", 2);
  HeadlessFollowWindow* first = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Synced(*first));
  CloseFollowWindow();

  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  // Closing ends the first window, so opening again makes a new one.
  ASSERT_NE(window, first);
  // The counts arrive from off the window's thread, so the test ticks until both rows show them
  // instead of checking at once.
  EXPECT_TRUE(TickUntil(*window, [window] {
    return window->Row("41")->recordings == 3 && window->Row("42")->recordings == 2;
  }));
  songs_["42"].push_back(SongsOf("b", 3)[2]);
  fixture_.PutUser("42", songs_["42"]);
  ASSERT_TRUE(Synced(*window));
  // The extra ticks give any late count a chance to overwrite the 3 that the sync just showed for
  // 42.
  for (int tick = 0; tick < 5; ++tick) window->Tick();
  EXPECT_EQ(window->Row("41")->recordings, 3u);
  EXPECT_EQ(window->Row("42")->recordings, 3u);
}

// This test's lock is held only inside the block. It is released on leaving the block, before the
// state checks below.
TEST_F(FollowControllerTest, AFolderHeldElsewhereIsSkippedSayingByWhomAndTheOthersSync) {
  Follow("41", "a", 2);
  Follow("42", "b", 2);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);

  // A lock of this program: an archive window saving into the folder.
  fs::create_directories(Dir("41"));
  {
    FileLock held;
    ASSERT_EQ(TakeFolderLock(held, Dir("41")).status, LockResult::Status::kTaken);
    ASSERT_TRUE(Synced(*window));
  }
  EXPECT_EQ(FollowStateText(*window->Row("41")), "已在另一个窗口中保存");
  EXPECT_EQ(window->Row("42")->last.status, "ok");
  std::vector<nlohmann::json> records = Records();
  ASSERT_EQ(records.size(), 1u);
  // The run exits with 75 when one singer was skipped as locked. Nothing was written into 41's
  // index.
  EXPECT_EQ(records[0]["exit"], 75);
  EXPECT_EQ(records[0]["singers"][0]["status"], "locked");
  EXPECT_TRUE(test::IndexOf(Dir("41")).empty());

#ifndef _WIN32
  // Another program's lock.
  test::FolderHeldElsewhere holder;
  // On systems other than Windows, a separate process holds the lock. Kill ends it, so the final
  // sync of 41 can take the folder.
  ASSERT_TRUE(holder.Hold(Dir("41")));
  ASSERT_TRUE(Synced(*window, {"41"}));
  EXPECT_EQ(FollowStateText(*window->Row("41")), "正在被其他程序使用");
  ASSERT_TRUE(holder.Kill());
#endif

  ASSERT_TRUE(Synced(*window, {"41"}));
  EXPECT_EQ(window->Row("41")->last.status, "ok");
  test::ExpectArchived(Dir("41"), songs_["41"]);
}

// A directory sits where the counts file belongs, so that file cannot be written. The run exits
// with 1 and the singer is marked "failed", yet its recordings are saved.
TEST_F(FollowControllerTest, ASingerWhoseCatalogueCannotBeWrittenFailsAndKeepsItsRecordings) {
  Follow("41", "a", 2);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);

  // A folder where the counts file goes: the catalogue cannot be left, the recordings can.
  fs::create_directories(Dir("41") / "singrove-counts.jsonl");
  ASSERT_TRUE(Synced(*window));
  EXPECT_EQ(window->Row("41")->last.status, "failed");
  std::vector<nlohmann::json> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["exit"], 1);
  EXPECT_EQ(records[0]["singers"][0]["status"], "failed");
  test::ExpectArchived(Dir("41"), songs_["41"]);

  // Once the directory is removed, the same sync ends "ok".
  fs::remove(Dir("41") / "singrove-counts.jsonl");
  ASSERT_TRUE(Synced(*window));
  EXPECT_EQ(window->Row("41")->last.status, "ok");
}

// Four recordings are archived, then the listing shows only the first one. Losing 3 of 4 is more
// than half, so the window asks before marking them gone.
TEST_F(FollowControllerTest, AListingThatLooksWrongMarksRecordingsGoneOnlyOnYes) {
  Follow("41", "a", 4);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Synced(*window));
  fixture_.PutUser("41", {songs_["41"][0]});  // 1 of 4: fewer than half

  struct Case {
    bool yes;
    std::string status;
    std::size_t gone;
  };
  // The "no" case must run first. After a "yes", 3 recordings are already marked gone, and the
  // "no" case's expected count of 0 would no longer hold.
  for (const Case& c : {Case{false, "suspicious", 0}, Case{true, "ok", 3}}) {
    SCOPED_TRACE(c.yes);
    // The answer is set before the sync because the question comes during it.
    window->AnswerQuestions(c.yes);
    const std::size_t questions = window->Questions().size();
    ASSERT_TRUE(Synced(*window));
    ASSERT_EQ(window->Questions().size(), questions + 1);
    EXPECT_EQ(window->Questions().back(), FollowGoneQuestion("User 41", 3));
    EXPECT_EQ(window->Row("41")->last.status, c.status);
    EXPECT_EQ(GoneIn(Dir("41")), c.gone);
    EXPECT_EQ(Records().back()["singers"][0]["gone"].size(), c.gone);
  }
}

// On "no" the list keeps both singers. On "yes" 41 leaves the list and the table, but its archived
// files stay.
TEST_F(FollowControllerTest, UnfollowAsksFirstAndLeavesTheFiles) {
  Follow("41", "a", 2);
  Follow("42", "b", 1);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Synced(*window));
  window->AnswerQuestions(false);
  ASSERT_TRUE(window->Unfollow({"41"}));
  EXPECT_EQ(window->Questions().back(), FollowUnfollowQuestion({"User 41（41）"}));
  EXPECT_EQ(Uids(List()), (std::vector<std::string>{"41", "42"}));
  window->AnswerQuestions(true);
  ASSERT_TRUE(window->Unfollow({"41"}));
  EXPECT_EQ(Uids(List()), std::vector<std::string>{"42"});
  ASSERT_EQ(window->Rows().size(), 1u);
  EXPECT_EQ(window->Rows()[0].uid, "42");
  test::ExpectArchived(Dir("41"), songs_["41"]);
}

TEST_F(FollowControllerTest, TheScheduleCheckBoxInstallsAndRemovesTheDailyScheduleOrSaysWhyNot) {
  // An every-6-hours schedule is installed first, so the window must show that it is not daily,
  // while its time field still shows the default 03:00.
  scheduler_.installed = schedule::Schedule{.kind = schedule::Schedule::Kind::kEvery, .hours = 6};
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->Schedule().daily);
  EXPECT_EQ(window->Schedule().everyHours, 6);
  EXPECT_NE(FollowScheduleText(window->Schedule()).find("每 6 小时"), std::string::npos);
  EXPECT_EQ(window->Schedule().hour, 3);
  EXPECT_EQ(window->Schedule().minute, 0);

  // Ticking the box installs "daily" at the given time and clears the every-hours value. Changing
  // the time reinstalls it, and unticking removes it and the next-run text.
  ASSERT_TRUE(window->SetDaily(true, 3, 0));
  ASSERT_TRUE(scheduler_.installed.has_value());
  EXPECT_EQ(schedule::ScheduleText(*scheduler_.installed), "daily 03:00");
  EXPECT_TRUE(window->Schedule().daily);
  EXPECT_EQ(window->Schedule().everyHours, 0);
  EXPECT_FALSE(window->Schedule().nextRun.empty());
  EXPECT_TRUE(window->Schedule().problem.empty());

  ASSERT_TRUE(window->SetDaily(true, 21, 45));
  EXPECT_EQ(schedule::ScheduleText(*scheduler_.installed), "daily 21:45");
  EXPECT_EQ(FollowTimeText(window->Schedule().hour, window->Schedule().minute), "21:45");

  ASSERT_TRUE(window->SetDaily(false, 21, 45));
  EXPECT_FALSE(scheduler_.installed.has_value());
  EXPECT_FALSE(window->Schedule().daily);
  EXPECT_TRUE(window->Schedule().nextRun.empty());

  scheduler_.refusedAs = schedule::InstallResult::Status::kNoScheduler;
  scheduler_.refusal = "no systemd user manager";
  // The press succeeds even when the scheduler refuses. The box then shows what is installed,
  // which is nothing, and the refusal text appears in the schedule's problem.
  ASSERT_TRUE(window->SetDaily(true, 3, 0));
  EXPECT_FALSE(scheduler_.installed.has_value());
  EXPECT_FALSE(window->Schedule().daily);  // it shows what is installed: nothing
  EXPECT_NE(window->Schedule().problem.find("no systemd user manager"), std::string::npos);
  EXPECT_NE(FollowScheduleText(window->Schedule()).find("不能设置定时同步"), std::string::npos);
}

TEST_F(FollowControllerTest, ClosingDuringASyncAsksAndAStopKeepsThePartials) {
  // Three large recordings are served slowly, so the sync is still running when the test acts on
  // the window.
  const std::vector<FakeRecording> slow = test::Songs(3, 40000);
  fixture_.PutUser("41", slow);
  fixture_.ServeSlowly(slow, 1000, std::chrono::milliseconds(50));
  // 41 is followed through the list itself, with the slow recordings put above as its listing.
  ASSERT_EQ(follow::Follow(ConfigurationFolder(), {.uid = "41", .dir = Dir("41")}).status,
            follow::ChangeResult::Status::kDone);
  Follow("42", "b", 1);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Sync());
  // A partial file in 41's folder means the sync is partway through that singer.
  ASSERT_TRUE(TickUntil(*window, [&] { return !test::PartialFiles(Dir("41")).empty(); }));
  EXPECT_FALSE(window->Sync());  // syncing: the button is disabled
  // Answering "no" to the stop question keeps the window open and the sync running.
  window->AnswerQuestions(false);
  EXPECT_FALSE(window->RequestClose());
  EXPECT_EQ(window->Questions().back(), kFollowWords.askStopAndClose);
  EXPECT_EQ(window->Phase(), FollowPhase::kSyncing);

  // Stopping keeps the partials, never starts 42, and logs a single record. That record exits with
  // 130 and lists 41 alone.
  ASSERT_TRUE(window->Stop());
  ASSERT_TRUE(TickUntil(*window, [&] { return window->Phase() == FollowPhase::kIdle; }));
  EXPECT_FALSE(test::PartialFiles(Dir("41")).empty());
  EXPECT_TRUE(test::IndexOf(Dir("42")).empty());  // the singer after it did not start
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0]["exit"], 130);
  EXPECT_EQ(Records()[0]["singers"].size(), 1u);

  // Closing the program's windows stops a sync at once, keeping the partials.
  ASSERT_TRUE(window->Sync());
  ASSERT_TRUE(TickUntil(*window, [&] { return window->Phase() == FollowPhase::kSyncing; }));
  CloseFollowWindow();
  EXPECT_TRUE(window->Closed());
  EXPECT_FALSE(test::PartialFiles(Dir("41")).empty());
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(FollowControllerTest, OpensARowsArchiveWindowOnItsSettingsAndItsFolderAndPage) {
  Follow("41", "a", 2);
  // The uid is followed again without a folder to change only its jobs and tags, and 41 keeps
  // Dir(41).
  ASSERT_EQ(follow::Follow(ConfigurationFolder(), {.uid = "41", .jobs = 5, .tags = false}).status,
            follow::ChangeResult::Status::kDone);
  HeadlessFollowWindow* window = Open();
  ASSERT_NE(window, nullptr);
  // Before any sync there is no page, so the window only says so.
  ASSERT_TRUE(window->OpenPage("41"));
  EXPECT_EQ(window->Summary(), std::string(kNoPageText));
  ASSERT_TRUE(window->OpenFolder("41"));
  EXPECT_EQ(window->PathsOpened().back(), ArchivePathText(Dir("41")));

  ASSERT_TRUE(Synced(*window));
  // With the page removed but the index kept, OpenPage makes the page again before opening it.
  fs::remove(Dir("41") / "index.html");  // an index but no page: the page is made first
  ASSERT_TRUE(window->OpenPage("41"));
  EXPECT_EQ(window->PathsOpened().back(), ArchivePathText(Dir("41") / "index.html"));
  EXPECT_TRUE(fs::is_regular_file(Dir("41") / "index.html"));

  // The archive window opened from a row carries the row's folder, jobs and tags, and shows the
  // singer as followed.
  ASSERT_TRUE(window->OpenRow("41"));
  ASSERT_EQ(toolkit_.ArchiveWindows().size(), 1u);
  const HeadlessArchiveWindow& archive = *toolkit_.ArchiveWindows()[0];
  EXPECT_EQ(archive.Folder(), ArchivePathText(Dir("41")));
  EXPECT_EQ(archive.Jobs(), 5);
  EXPECT_FALSE(archive.Tags());
  EXPECT_TRUE(archive.Followed());
}

TEST_F(FollowControllerTest, TheArchiveWindowsCheckBoxFollowsItsSingerWithItsSettings) {
  // Ticking the archive window's box follows the singer with the window's folder, jobs and tags. A
  // second window of the same singer opens on the list's state.
  ASSERT_TRUE(OpenArchiveWindow("60"));
  HeadlessArchiveWindow& window = *toolkit_.ArchiveWindows().back();
  EXPECT_FALSE(window.Followed());
  window.SetFolder(ArchivePathText(Dir("60")));
  window.SetJobs(2);
  window.SetTags(false);
  ASSERT_TRUE(window.SetFollow(true));
  follow::FollowList list = List();
  ASSERT_EQ(list.singers.size(), 1u);
  EXPECT_EQ(list.singers[0].uid, "60");
  EXPECT_EQ(list.singers[0].dir, Dir("60"));
  EXPECT_EQ(list.singers[0].jobs, 2);
  EXPECT_FALSE(list.singers[0].tags);

  // Another window of the same singer shows the list's state when it opens.
  ASSERT_TRUE(window.RequestClose());
  ASSERT_TRUE(OpenArchiveWindow("60"));
  HeadlessArchiveWindow& again = *toolkit_.ArchiveWindows().back();
  EXPECT_TRUE(again.Followed());
  EXPECT_EQ(again.Folder(), ArchivePathText(Dir("60")));
  ASSERT_TRUE(again.SetFollow(false));
  EXPECT_TRUE(List().singers.empty());

  // A folder that another followed singer has is refused, and the box goes back.
  Follow("41", "a", 1);
  again.SetFolder(ArchivePathText(Dir("41")));
  ASSERT_TRUE(again.SetFollow(true));
  EXPECT_FALSE(again.Followed());
  EXPECT_EQ(again.Summary(), FollowFolderTakenText("41"));
  EXPECT_EQ(Uids(List()), std::vector<std::string>{"41"});
}

}  // namespace
}  // namespace singrove
