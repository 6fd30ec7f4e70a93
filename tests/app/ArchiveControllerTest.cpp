// The archive window's controller and presenter on the headless toolkit, against the fake
// service: what a window is shown while runs save, skip, fail, retry, pause, stop and close, with
// the windows' own rules for their buttons. No display; the same cases run under Wine.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ArchiveController.h"
#include "app/ArchivePresenter.h"
#include "app/ArchiveWindows.h"
#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/headless/HeadlessToolkit.h"
#include "tests/app/TickUntil.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/FolderHeldElsewhere.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::FakeRecording;
using test::TickUntil;

// What the status column says of row.
std::string Status(const HeadlessArchiveWindow& window, std::size_t row) {
  // Cells are read as UTF-8 strings, the same form as the Chinese literals the tests compare
  // against.
  return window.Cell(row, kArchiveStatus);
}

// Runs each controller case on its own headless toolkit and fixture, so that windows, folders and
// fake service requests do not carry over from one test to the next.
class ArchiveControllerTest : public ::testing::Test {
 protected:
  // The toolkit is installed before any window opens, because every window the controller makes is
  // drawn through it.
  void SetUp() override { UseToolkit(&toolkit_); }
  void TearDown() override {
    // Controllers are closed while the toolkit is still installed, and only then is it removed.
    ArchiveController::CloseAll();
    UseToolkit(nullptr);
  }

  // Opens the window for uid as "全部保存…" does; the window, or null.
  HeadlessArchiveWindow* Open(const std::string& uid) {
    // Searches only the windows still open, so a closed window for the same uid is never returned;
    // null when the controller opened nothing.
    if (!OpenArchiveWindow(uid)) return nullptr;
    for (const auto& window : toolkit_.ArchiveWindows()) {
      if (!window->Closed() && window->Title() == ArchiveTitleText(uid)) return window.get();
    }
    return nullptr;
  }
  // Opens the window for uid with dir as its folder and presses start.
  HeadlessArchiveWindow* Start(const std::string& uid, const fs::path& dir) {
    HeadlessArchiveWindow* window = Open(uid);
    if (window == nullptr) return nullptr;
    window->SetFolder(ArchivePathText(dir));
    // Null only when the start button could not be pressed; a press that the controller then
    // refuses still returns the window, and its summary says why.
    return window->Start() ? window : nullptr;
  }
  static bool Ended(HeadlessArchiveWindow& window) {
    return TickUntil(window, [&window] { return window.Phase() == ArchivePhase::kEnded; });
  }
  static bool AnyRowStartsWith(const HeadlessArchiveWindow& window, const std::string& start) {
    for (std::size_t row = 0; row < window.Table().Size(); ++row) {
      if (Status(window, row).starts_with(start)) return true;
    }
    return false;
  }
  static bool AllRowsSay(const HeadlessArchiveWindow& window, const std::string& status) {
    for (std::size_t row = 0; row < window.Table().Size(); ++row) {
      if (Status(window, row) != status) return false;
    }
    // A table with no rows counts as false rather than as all rows agreeing.
    return window.Table().Size() > 0;
  }
  // True when dir holds a partial download with bytes in it.
  static bool PartialsIn(const fs::path& dir) {
    // Errors go into error instead of being thrown, so a missing folder reports no partials; an
    // empty .part file does not count.
    std::error_code error;
    for (const auto& file : fs::directory_iterator(dir, error)) {
      if (file.path().extension() == ".part" && fs::file_size(file.path(), error) > 0) return true;
    }
    return false;
  }
  // Ticks until a download has begun and holds bytes.
  bool Downloading(HeadlessArchiveWindow& window) const {
    // Both must hold at once: a row shows the downloading status, and a partial file already has
    // bytes.
    return TickUntil(
        window, [&] { return AnyRowStartsWith(window, "下载中") && PartialsIn(fixture_.Dir()); });
  }
  // Opens the window for uid and starts it on count recordings that arrive slowly, until one
  // of them is caught downloading with bytes in its partial file.
  HeadlessArchiveWindow* StartSlowly(int count) {
    // The recordings are served slowly, so the run is still downloading when the test pauses,
    // stops or closes it.
    const std::vector<FakeRecording> recordings = test::Songs(count, 40000);
    fixture_.PutUser("10037", recordings);
    fixture_.ServeSlowly(recordings, 1000, std::chrono::milliseconds(50));
    HeadlessArchiveWindow* window = Start("10037", fixture_.Dir());
    return window != nullptr && Downloading(*window) ? window : nullptr;
  }
  std::size_t AudioRequests() const { return fixture_.RequestsTo("/audio/").size(); }

  test::ArchiveFixture fixture_;
  HeadlessToolkit toolkit_;  // after the fixture: its windows close first
};

TEST_F(ArchiveControllerTest, OpensWithTheEnginesJobsAndTheDefaultFolderAndRaisesAnOpenOne) {
  HeadlessArchiveWindow* window = Open("10037");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Title(), "全部保存 - 10037");
  EXPECT_EQ(window->Heading(), "Singroveuid：10037");
  EXPECT_EQ(window->Folder(), ArchivePathText(DefaultArchiveFolder("10037")));
  EXPECT_TRUE(ArchivePathOf(window->Folder()).is_absolute());
  // The engine offers 1 to 8 jobs and proposes 3, and tags start switched on.
  EXPECT_EQ(window->JobsRange().fewest, 1);
  EXPECT_EQ(window->JobsRange().most, 8);
  EXPECT_EQ(window->Jobs(), 3);
  EXPECT_TRUE(window->Tags());
  EXPECT_EQ(window->Phase(), ArchivePhase::kReady);
  EXPECT_EQ(window->OverallText(), "0 / 0 首　0 字节");

  // Opening the same uid again returns the same window and raises it once; another uid opens a
  // second window.
  EXPECT_EQ(Open("10037"), window);
  EXPECT_EQ(window->Raised(), 1);
  EXPECT_EQ(toolkit_.ArchiveWindows().size(), 1u);
  EXPECT_NE(Open("10038"), nullptr);
  EXPECT_EQ(toolkit_.ArchiveWindows().size(), 2u);
}

TEST_F(ArchiveControllerTest, SavesEveryRecordingThenFindsThemAllPresent) {
  fixture_.PutUser("10037", test::Songs(5));
  HeadlessArchiveWindow* window = Start("10037", fixture_.Dir());
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->Start());  // running: start is disabled
  ASSERT_TRUE(Ended(*window));
  EXPECT_EQ(window->Table().Size(), 5u);
  EXPECT_TRUE(AllRowsSay(*window, "已保存"));
  EXPECT_EQ(window->Cell(0, kArchiveTitle), "Song 1");
  EXPECT_EQ(window->Cell(0, kArchiveSize), "2.9 KB");  // 3000 bytes
  EXPECT_EQ(window->Summary(), "完成：已保存 5 首，已存在 0 首，失败 0 首");
  EXPECT_EQ(window->Overall().done, 5u);
  EXPECT_EQ(window->Overall().total, 5u);
  // Five recordings of 3000 bytes make 15000 bytes, which is shown as 14.6 KB because 15000 / 1024
  // ≈ 14.65.
  EXPECT_EQ(window->Overall().bytes, 15000u);
  EXPECT_EQ(window->OverallText(), "5 / 5 首　14.6 KB");
  EXPECT_NE(window->Heading().find("User 10037"), std::string::npos) << window->Heading();
  test::ExpectArchived(fixture_.Dir(), test::Songs(5));

  // The second run into the same folder finds every file present, so the count of audio requests
  // must not move.
  const std::size_t audioBefore = AudioRequests();
  ASSERT_TRUE(window->Start());
  ASSERT_TRUE(Ended(*window));
  EXPECT_EQ(window->Table().Size(), 5u);
  EXPECT_TRUE(AllRowsSay(*window, "已存在"));
  EXPECT_EQ(AudioRequests(), audioBefore);
  EXPECT_EQ(window->Summary(), "完成：已保存 0 首，已存在 5 首，失败 0 首");
}

TEST_F(ArchiveControllerTest, RefusesAStartWithoutAFolderOrIntoAFolderInUse) {
  fixture_.PutUser("10038", test::Songs(2));
  HeadlessArchiveWindow* other = Open("10038");
  ASSERT_NE(other, nullptr);
  // With an empty folder the press is accepted, but the run does not begin: the phase stays ready
  // and the summary asks for a folder.
  other->SetFolder("");
  ASSERT_TRUE(other->Start());
  EXPECT_EQ(other->Summary(), "请先选择保存的文件夹");
  EXPECT_EQ(other->Phase(), ArchivePhase::kReady);

  // A slow run now holds the fixture's folder, so a second window pointed at the same folder is
  // refused and lists nothing.
  ASSERT_NE(StartSlowly(3), nullptr);
  other->SetFolder(ArchivePathText(fixture_.Dir()));
  ASSERT_TRUE(other->Start());
  EXPECT_EQ(other->Summary(), "这个文件夹已在另一个窗口中保存，不能同时开始");
  EXPECT_EQ(other->Phase(), ArchivePhase::kReady);
  EXPECT_EQ(other->Table().Size(), 0u);
}

#ifndef _WIN32
TEST_F(ArchiveControllerTest, RefusesAFolderThatAnotherProgramHoldsAndStartsOnceItIsGone) {
  fixture_.PutUser("10039", test::Songs(2));
  fs::create_directories(fixture_.Dir());
  test::FolderHeldElsewhere holder;
  ASSERT_TRUE(holder.Hold(fixture_.Dir()));

  HeadlessArchiveWindow* window = Start("10039", fixture_.Dir());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Summary(), "这个文件夹正在被其他程序使用，不能同时开始");
  EXPECT_EQ(window->Phase(), ArchivePhase::kReady);

  // Once the holder is gone, the same window starts and saves every row, so the earlier refusal
  // left nothing behind.
  ASSERT_TRUE(holder.Kill());
  ASSERT_TRUE(window->Start());
  ASSERT_TRUE(TickUntil(*window, [&] { return window->Phase() == ArchivePhase::kEnded; }));
  EXPECT_TRUE(AllRowsSay(*window, "已保存")) << window->Summary();
}
#endif

TEST_F(ArchiveControllerTest, RetriesOnlyAFailedRowAndGoesOnFromTheEnd) {
  fixture_.PutUser("10037", test::Songs(3));
  // The second recording's song page answers 404, so row 1 fails while the other two save.
  fixture_.service.Put("/play?s=s2", {.status = 404, .body = "gone"});
  HeadlessArchiveWindow* window = Start("10037", fixture_.Dir());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Ended(*window));
  EXPECT_TRUE(Status(*window, 1).starts_with("失败：")) << Status(*window, 1);
  EXPECT_EQ(window->Summary(), "完成：已保存 2 首，已存在 0 首，失败 1 首");

  // Retry is refused for a row that did not fail (row 0) and for a row beyond the table (row 7).
  EXPECT_FALSE(window->Retry(0));
  EXPECT_FALSE(window->Retry(7));
  // The song page is served again, pointing at its audio, so that the retried row can save.
  fixture_.service.PutSong("s2", "Song page", fixture_.service.Address(fixture_.AudioTarget("s2")));
  ASSERT_TRUE(window->Retry(1));
  EXPECT_EQ(window->Phase(), ArchivePhase::kRunning);
  ASSERT_TRUE(Ended(*window));
  EXPECT_EQ(Status(*window, 1), "已保存");
  // Only the retried row ran again: the totals move from 2 saved and 1 failed to 3 saved.
  EXPECT_EQ(window->Summary(), "完成：已保存 3 首，已存在 0 首，失败 0 首");
  EXPECT_TRUE(fs::exists(fixture_.Dir() / "Song 2.m4a"));
}

TEST_F(ArchiveControllerTest, PausesResumesAndStopsKeepingThePartials) {
  HeadlessArchiveWindow* window = StartSlowly(4);
  ASSERT_NE(window, nullptr);
  // Resume is refused while the run is going, and Pause is refused while already paused.
  EXPECT_FALSE(window->Resume());
  ASSERT_TRUE(window->Pause());
  EXPECT_EQ(window->Phase(), ArchivePhase::kPaused);
  EXPECT_FALSE(window->Pause());
  // Pausing lets the current downloads leave the downloading status while their partial files stay
  // on disk.
  ASSERT_TRUE(TickUntil(*window, [&] { return !AnyRowStartsWith(*window, "下载中"); }));
  EXPECT_TRUE(PartialsIn(fixture_.Dir()));
  ASSERT_TRUE(window->Resume());
  EXPECT_EQ(window->Phase(), ArchivePhase::kRunning);
  ASSERT_TRUE(TickUntil(*window, [&] { return AnyRowStartsWith(*window, "下载中"); }));

  // Stop shows its stopping message at once, before the run has ended; the partials are kept, and
  // a second Stop is refused.
  ASSERT_TRUE(window->Stop());
  EXPECT_EQ(window->Summary(), "正在停止…");
  ASSERT_TRUE(Ended(*window));
  EXPECT_TRUE(window->Summary().starts_with("已停止：")) << window->Summary();
  EXPECT_TRUE(AnyRowStartsWith(*window, "已停止"));
  EXPECT_TRUE(PartialsIn(fixture_.Dir()));
  EXPECT_FALSE(window->Stop());
}

TEST_F(ArchiveControllerTest, ClosingDuringARunAsksFirstAndAClosedWindowIsLeftAlone) {
  HeadlessArchiveWindow* window = StartSlowly(4);
  ASSERT_NE(window, nullptr);

  // While a run is going, the first close request is refused and asks exactly one question;
  // answering yes lets the next request close the window.
  EXPECT_FALSE(window->RequestClose());
  ASSERT_EQ(window->Questions().size(), 1u);
  EXPECT_EQ(window->Phase(), ArchivePhase::kRunning);
  window->AnswerQuestions(true);
  ASSERT_TRUE(window->RequestClose());
  EXPECT_TRUE(window->Closed());
  // The count of audio requests is taken at the close and checked again at the end, so a closed
  // window must make no further requests.
  const std::size_t audioAfterClose = AudioRequests();
  EXPECT_TRUE(PartialsIn(fixture_.Dir()));
  EXPECT_FALSE(window->Start());

  // A new window for the user, not the closed one; it closes without asking when idle.
  HeadlessArchiveWindow* again = Open("10037");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, window);
  EXPECT_TRUE(again->RequestClose());
  EXPECT_TRUE(again->Questions().empty());
  EXPECT_EQ(AudioRequests(), audioAfterClose);
}

TEST_F(ArchiveControllerTest, OpenFolderMakesAMissingFolderFirst) {
  HeadlessArchiveWindow* window = Open("10037");
  ASSERT_NE(window, nullptr);
  const fs::path home = fixture_.folder.Path();
  fs::create_directories(home / "existing");
  // The cases are a missing folder, a nested folder with spaces and non-ASCII names, and a folder
  // that already exists; each must be a directory afterwards and be shown in this order.
  const fs::path folders[] = {home / "10037", home / "我的 歌" / "2024 年", home / "existing"};
  for (const fs::path& folder : folders) {
    window->SetFolder(ArchivePathText(folder));
    EXPECT_TRUE(window->OpenFolder()) << folder;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
  EXPECT_EQ(window->FoldersShown(), std::vector<fs::path>(std::begin(folders), std::end(folders)));

  // An empty folder cannot be opened, and the summary carries the message with the empty path
  // after it.
  window->SetFolder("");
  EXPECT_FALSE(window->OpenFolder());
  EXPECT_EQ(window->Summary(), "不能打开文件夹：");
}

// Recordings become rows, and the counts follow the states they move through.
TEST(ArchivePresenter, TurnsRecordingsIntoRowsAndCountsWhatEnded) {
  using archive::ArchiveItem;
  using archive::ItemState;
  // A window built without a controller, so the presenter alone decides what it shows.
  HeadlessArchiveWindow window("10037", {.fewest = 1, .most = 8, .proposed = 3}, nullptr);
  ArchivePresenter presenter("10037");
  presenter.SetWindow(&window);
  presenter.Begin();
  const auto item = [](ItemState state, std::uint64_t size, std::uint64_t received) {
    ArchiveItem made;
    made.title = "歌";
    made.state = state;
    made.size = size;
    made.received = received;
    made.reason = state == ItemState::kFailed ? "the audio answered 404" : "";
    return made;
  };
  ArchiveChanges changes;
  changes.listing.emplace();
  changes.listing->profileTitle = "User";
  // The listing announces 10 works, so the overall total is 10 even though only 4 rows exist.
  changes.listing->worksCount = 10;
  changes.added = {item(ItemState::kSaved, 2048, 2048), item(ItemState::kFailed, 0, 0),
                   item(ItemState::kDownloading, 1000, 455), item(ItemState::kQueued, 0, 0)};
  presenter.Apply(changes);
  // The byte count given here is what the overall line shows: 4096 bytes as 4.0 KB.
  presenter.ShowOverall(4096, false);
  EXPECT_EQ(window.Heading(), "Singroveuid：10037　User");
  ASSERT_EQ(window.Table().Size(), 4u);
  // 455 of 1000 bytes shows as 45%, rounded down; a failed row shows its reason after the prefix.
  const char* statuses[] = {"已保存", "失败：the audio answered 404", "下载中 45%", "排队中"};
  for (std::size_t row = 0; row < 4; ++row) EXPECT_EQ(Status(window, row), statuses[row]);
  EXPECT_EQ(window.Cell(0, kArchiveSize), "2.0 KB");
  // Done counts the rows that ended, saved or failed, which gives 2 of the 10 announced.
  EXPECT_EQ(window.OverallText(), "2 / 10 首　4.0 KB");
  EXPECT_TRUE(presenter.Failed(1));
  EXPECT_FALSE(presenter.Failed(0));
  // Failed is false for a row beyond the table rather than an error.
  EXPECT_FALSE(presenter.Failed(9));

  // A retried failure counts as not ended until it ends again; a change beyond the rows is none.
  ArchiveChanges later;
  later.changed = {{1, item(ItemState::kDownloading, 100, 10)},
                   {2, item(ItemState::kSaved, 1000, 1000)},
                   {9, item(ItemState::kSaved, 1, 1)}};
  presenter.Apply(later);
  presenter.ShowOverall(5000, false);
  // Row 1 left the failed state while row 2 became saved, so done stays 2 (rows 0 and 2), and the
  // change for row 9 is ignored.
  EXPECT_EQ(window.Overall().done, 2u);
  // 10 of 100 bytes shows as 10%.
  EXPECT_EQ(Status(window, 1), "下载中 10%");
  EXPECT_EQ(Status(window, 2), "已保存");
  EXPECT_FALSE(presenter.Failed(1));
}

TEST(ArchivePresenter, TheSummarySaysHowTheRunEnded) {
  const archive::ArchiveTotals totals{.saved = 2, .present = 1, .failed = 1};
  archive::ArchiveTotals withGone = totals;
  withGone.gone = 3;
  archive::ArchiveTotals suspicious = totals;
  suspicious.suspicious = true;
  const struct {
    archive::ArchiveTotals totals;
    bool stopped;
    std::vector<std::string> problems;
    const char* summary;
  } cases[] = {
      {totals, false, {}, "完成：已保存 2 首，已存在 1 首，失败 1 首"},
      {withGone, false, {}, "完成：已保存 2 首，已存在 1 首，失败 1 首，已下架 3 首"},
      {totals,
       true,
       {},
       "已停止：已保存 2 首，已存在 1 首，失败 1 首；未完成的下载已保留，下次继续"},
      {totals,
       false,
       {"list page 3 of 200 answered 503", "list page 4 of 200 answered 503"},
       "完成：已保存 2 首，已存在 1 首，失败 1 首；列表没有读全：list page 3 of 200 answered 503"},
      {suspicious,
       false,
       {},
       "完成：已保存 2 首，已存在 1 首，失败 1 首；列表看起来不对，这次没有标记已下架"},
  };
  // The gone count appears only when it is non-zero; a stop adds the note about kept downloads; of
  // several problems only the first is named; a suspicious list adds its own note.
  for (const auto& c : cases) {
    EXPECT_EQ(ArchivePresenter::Summary(c.totals, c.stopped, c.problems), c.summary);
  }
}

}  // namespace
}  // namespace singrove
