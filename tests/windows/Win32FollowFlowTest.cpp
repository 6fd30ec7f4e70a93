// The follow window on the system's own controls as the program opens it from the main window's
// "关注…", driven through its controls against a loopback service whose recordings the test changes
// between two syncs, with application-data folders of its own and a fake scheduler: adding a
// singer, two syncs, a folder held elsewhere skipped, unfollowing, the daily schedule, and a row
// opening its archive window. Runs under Wine with a display.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/ArchiveController.h"
#include "app/FollowScheduler.h"
#include "app/FollowWindows.h"
#include "app/MainWindow.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "platform/files/AppFolders.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/win32/Win32Toolkit.h"
#include "tests/app/FollowedSingers.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/FakeFollowScheduler.h"
#include "tests/support/ScopedAppFolders.h"
#include "tests/windows/Win32Controls.h"
#include "tests/windows/Win32Dialogs.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::FolderDialogAnswerer;
using test::LineAnswerer;
using test::QuestionAnswerer;
using test::TextOf;
using test::Wide;
using Part = Win32FollowWindow::Part;

// Drives the follow window through Win32 messages, the way a user's clicks and keys would. SetUp
// installs the fake scheduler and the toolkit and loads the main window; TearDown closes windows
// and detaches both. The control helpers look controls up by Part id in the window the toolkit
// reports as opened, so OpenFollow must have succeeded first. Dialogs raised by a click are
// answered by answerer objects on threads of their own, and these are declared before the click.
// Synced presses the sync button and pumps events until the Add and Sync buttons are both enabled
// again.
class Win32FollowFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFollowScheduler(&scheduler_);
    UseToolkit(&toolkit_);
    toolkit_.LoadWindow(MainWindowDescription());
    ASSERT_NE(toolkit_.MainWindow(), nullptr);
  }
  // Closes the follow and archive windows while the toolkit is still in use, then detaches toolkit
  // and scheduler in the reverse of SetUp's order.
  void TearDown() override {
    CloseFollowWindow();
    ArchiveController::CloseAll();
    UseToolkit(nullptr);
    UseFollowScheduler(nullptr);
  }

  fs::path Dir(const std::string& uid) const { return test::SingerFolder(fixture_, uid); }
  void Follow(const std::string& uid, int count) {
    test::FollowSinger(fixture_, uid, test::Songs(count));
  }
  // Handles the window's events until done holds; false when it did not within a bound that a
  // working program never reaches.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Each pass handles events for 20 ms, so done is checked about every 20 ms; the steady clock
      // keeps wall-clock changes from shifting the bound.
      toolkit_.DelayWithEvents(20);
    }
    return true;
  }
  // Presses "关注…" in the main window; the follow window, or null.
  Win32FollowWindow* OpenFollow() {
    // SendMessageW returns only after the button handled the click, so the opened window can be
    // asked for at once.
    SendMessageW(toolkit_.ControlWindow(kFollowButton), BM_CLICK, 0, 0);
    return toolkit_.OpenedFollowWindow();
  }
  HWND Control(Part part) const {
    // Precondition: a follow window is open, since the pointer is not checked.
    return GetDlgItem(toolkit_.OpenedFollowWindow()->Window(), part);
  }
  HWND Table() const { return Control(Part::kTable); }
  void Click(Part part) { test::Press(Control(part)); }
  bool Enabled(Part part) const { return IsWindowEnabled(Control(part)) != FALSE; }
  bool Checked(Part part) const { return test::IsChecked(Control(part)); }
  std::wstring Cell(int line, int column) const { return test::CellOf(Table(), line, column); }
  int Lines() const { return ListView_GetItemCount(Table()); }
  int LineOf(const std::string& uid) const {
    // Rows are looked up by uid rather than by position; -1 means no row's uid cell matches.
    for (int line = 0; line < Lines(); ++line) {
      if (Cell(line, Win32FollowWindow::kUidColumn) == Wide(uid)) return line;
    }
    return -1;
  }
  void Select(int line) {
    // Index -1 clears the selection on every row first, so only line stays selected for the
    // buttons that act on the selection.
    ListView_SetItemState(Table(), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(Table(), line, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Presses "立即同步" and waits until the sync ended.
  bool Synced() {
    Click(Part::kSync);
    // The wait treats both buttons being enabled again as the sync having ended.
    return PumpUntil([this] { return Enabled(Part::kAdd) && Enabled(Part::kSync); });
  }

  test::ArchiveFixture fixture_;
  // Declared after fixture_ because it takes the fixture's folder path; members are destroyed in
  // reverse order.
  test::ScopedAppFolders folders_{fixture_.folder.Path()};
  test::FakeFollowScheduler scheduler_;
  Win32Toolkit toolkit_;
};

TEST_F(Win32FollowFlow, AddsASingerAndSyncsWhatAppearsBetweenTwoSyncs) {
  fixture_.PutUser("41", test::Songs(3));
  Win32FollowWindow* window = OpenFollow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window->Window()), Wide("关注"));
  // One window per program: a second press brings it to the front.
  EXPECT_EQ(OpenFollow(), window);

  // The folder must exist before the folder dialog is given its path.
  fs::create_directories(Dir("41"));
  {
    // Both answerers poll from the moment they are built, so the dialogs that Click raises are
    // answered; leaving the block joins their threads.
    LineAnswerer uid(Wide("关注"), L"41");
    FolderDialogAnswerer folder(Wide("选择关注的歌手的文件夹"), Dir("41").wstring());
    Click(Part::kAdd);
    EXPECT_TRUE(uid.seen);
    EXPECT_TRUE(folder.seen);
  }
  ASSERT_EQ(Lines(), 1);
  EXPECT_EQ(Cell(0, Win32FollowWindow::kFolderColumn), Wide(ArchivePathText(Dir("41"))));
  // A freshly added singer has never been synced.
  EXPECT_EQ(Cell(0, Win32FollowWindow::kLastSyncColumn), Wide("从未同步"));

  ASSERT_TRUE(Synced());
  EXPECT_EQ(Cell(0, Win32FollowWindow::kNameColumn), L"User 41");
  EXPECT_EQ(Cell(0, Win32FollowWindow::kRecordingsColumn), L"3");
  EXPECT_NE(Cell(0, Win32FollowWindow::kLastSyncColumn).find(Wide("新 3")), std::wstring::npos);

  // Going from 3 to 4 recordings leaves one new recording, so the second sync should report "新 1"
  // and write a second run record.
  fixture_.PutUser("41", test::Songs(4));
  ASSERT_TRUE(Synced());
  EXPECT_EQ(Cell(0, Win32FollowWindow::kRecordingsColumn), L"4");
  EXPECT_NE(Cell(0, Win32FollowWindow::kLastSyncColumn).find(Wide("新 1")), std::wstring::npos);
  test::ExpectArchived(Dir("41"), test::Songs(4));
  EXPECT_EQ(follow::ReadRunRecords(StateFolder()).size(), 2u);
}

TEST_F(Win32FollowFlow, AFolderHeldElsewhereIsSkippedAndUnfollowAsksFirst) {
  Follow("41", 2);
  Follow("42", 2);
  ASSERT_NE(OpenFollow(), nullptr);
  ASSERT_EQ(Lines(), 2);
  fs::create_directories(Dir("41"));
  {
    // Holding the folder lock during the sync makes the sync skip singer 41; the lock is released
    // when the block ends.
    FileLock held;
    ASSERT_EQ(TakeFolderLock(held, Dir("41")).status, LockResult::Status::kTaken);
    ASSERT_TRUE(Synced());
  }
  EXPECT_EQ(Cell(LineOf("41"), Win32FollowWindow::kStateColumn), Wide("已在另一个窗口中保存"));
  EXPECT_EQ(Cell(LineOf("42"), Win32FollowWindow::kRecordingsColumn), L"2");
  // The skipped singer's archive index stays empty, while 42 still syncs both recordings.
  EXPECT_TRUE(test::IndexOf(Dir("41")).empty());

  Select(LineOf("41"));
  {
    // Answering No must keep both rows; only the Yes answer below removes the line.
    QuestionAnswerer no(Wide("关注"), IDNO);
    Click(Part::kUnfollow);
    EXPECT_NE(no.question.find(Wide("取消关注")), std::wstring::npos);
  }
  EXPECT_EQ(Lines(), 2);
  {
    QuestionAnswerer yes(Wide("关注"), IDYES);
    Click(Part::kUnfollow);
  }
  ASSERT_EQ(Lines(), 1);
  EXPECT_EQ(LineOf("41"), -1);
  EXPECT_EQ(follow::ReadFollowList(ConfigurationFolder()).list.singers.size(), 1u);
  // Unfollowing drops the entry from the follow list but leaves the singer's folder on disk.
  EXPECT_TRUE(fs::is_directory(Dir("41")));
}

TEST_F(Win32FollowFlow, TheDailyBoxInstallsAndRemovesTheScheduleAndShowsAFailure) {
  ASSERT_NE(OpenFollow(), nullptr);
  // The same schedule line control is read after each of the three clicks.
  HWND line = Control(Part::kScheduleLine);
  Click(Part::kDaily);
  ASSERT_TRUE(scheduler_.installed.has_value());
  EXPECT_EQ(schedule::ScheduleText(*scheduler_.installed), "daily 03:00");
  EXPECT_TRUE(Checked(Part::kDaily));
  // rfind at position 0 tests for the prefix; the streamed size shows on failure.
  EXPECT_EQ(TextOf(line).rfind(Wide("下次："), 0), 0u) << TextOf(line).size();

  Click(Part::kDaily);
  EXPECT_FALSE(scheduler_.installed.has_value());
  EXPECT_FALSE(Checked(Part::kDaily));
  EXPECT_EQ(TextOf(line), Wide("未设置定时同步"));

  // With a refusal set, the install fails, the box stays unchecked and the line shows the refusal
  // text.
  scheduler_.refusal = "the Task Scheduler refused the task";
  Click(Part::kDaily);
  EXPECT_FALSE(scheduler_.installed.has_value());
  EXPECT_FALSE(Checked(Part::kDaily));
  EXPECT_NE(TextOf(line).find(L"the Task Scheduler refused the task"), std::wstring::npos);
}

TEST_F(Win32FollowFlow, EnterOnARowOpensItsArchiveWindowWhoseBoxUnfollowsIt) {
  Follow("41", 1);
  ASSERT_NE(OpenFollow(), nullptr);
  Select(0);
  SetFocus(Table());
  // Posted rather than sent, so the Enter key is handled inside PumpUntil's event loop.
  PostMessageW(Table(), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([this] { return !toolkit_.ArchiveWindows().empty(); }));
  Win32ArchiveWindow* archive = toolkit_.ArchiveWindows().front();
  HWND box = GetDlgItem(archive->Window(), Win32ArchiveWindow::kFollow);
  EXPECT_EQ(archive->Folder(), ArchivePathText(Dir("41")));
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);

  // The first click unfollows, emptying the list; the second follows again with the same folder.
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_TRUE(follow::ReadFollowList(ConfigurationFolder()).list.singers.empty());
  SendMessageW(box, BM_CLICK, 0, 0);
  const follow::FollowList list = follow::ReadFollowList(ConfigurationFolder()).list;
  ASSERT_EQ(list.singers.size(), 1u);
  EXPECT_EQ(list.singers[0].dir, Dir("41"));
}

}  // namespace
}  // namespace singrove
