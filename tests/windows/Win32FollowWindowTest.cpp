// The follow window on the system's own controls, driven through the follow window interface with
// a program that records what the window tells it: its controls, texts and names, the rows and
// their states (the progress bar drawn in the state column), sorting, the selection that the
// buttons act on, opening a row, the schedule's check box and time, the phases, the questions and
// closing. Runs under Wine with a display.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/toolkit/win32/AccessibleName.h"
#include "platform/toolkit/win32/Win32Toolkit.h"
#include "tests/windows/Win32Controls.h"
#include "tests/windows/Win32Dialogs.h"

namespace singrove {
namespace {

using test::ClassOf;
using test::FolderDialogAnswerer;
using test::LineAnswerer;
using test::PlaceOf;
using test::QuestionAnswerer;
using test::TextOf;
using test::Wide;

using Part = Win32FollowWindow::Part;

// What the window told the program.
class RecordedEvents final : public FollowWindowEvents {
 public:
  // Each handler only counts its call or appends what it was given, so the vectors keep the calls
  // in the order the window made them and a test can compare a whole sequence at once.
  void OnAdd() override { ++adds; }
  void OnUnfollow(const std::vector<std::string>& uids) override { unfollows.push_back(uids); }
  void OnSync(const std::vector<std::string>& uids) override { syncs.push_back(uids); }
  void OnStop() override { ++stops; }
  void OnOpenFolder(const std::string& uid) override { folders.push_back(uid); }
  void OnOpenPage(const std::string& uid) override { pages.push_back(uid); }
  void OnOpenRow(const std::string& uid) override { opened.push_back(uid); }
  void OnScheduleChanged(bool daily, int hour, int minute) override {
    schedules.emplace_back(daily, hour, minute);
  }
  void OnTick() override { ++ticks; }
  // Counts every request and answers with allowClose, which starts false, so a close is refused
  // until a test sets it to true.
  bool OnCloseRequested() override {
    ++closeRequests;
    return allowClose;
  }
  void OnClosed() override { ++closed; }

  int adds = 0;
  std::vector<std::vector<std::string>> unfollows;
  std::vector<std::vector<std::string>> syncs;
  int stops = 0;
  std::vector<std::string> folders;
  std::vector<std::string> pages;
  std::vector<std::string> opened;
  // Each tuple is (daily, hour, minute) as the window reported it, one per change.
  std::vector<std::tuple<bool, int, int>> schedules;
  int ticks = 0;
  int closeRequests = 0;
  bool allowClose = false;
  int closed = 0;
};

// Builds a row whose folder comes from the uid: "13000" gives C:\Music\13000. The status is "ok"
// only when a time is given, so a row built without one has never been synced.
FollowRow Singer(std::string uid, std::string name, std::size_t recordings, std::string when = "") {
  FollowRow row;
  row.uid = std::move(uid);
  row.name = std::move(name);
  row.folder = "C:\\Music\\" + row.uid;
  row.recordings = recordings;
  row.last.when = std::move(when);
  row.last.status = row.last.when.empty() ? "" : "ok";
  return row;
}

using Uids = std::vector<std::string>;

class Win32FollowWindowTest : public ::testing::Test {
 protected:
  // The main window is loaded before the follow window is opened with events_. The toolkit must
  // then report the same window it returned; the cast is needed because OpenFollowWindow gives the
  // interface type.
  void SetUp() override {
    toolkit_.LoadWindow({.x = 0, .y = 0, .width = 387, .height = 428, .caption = "main"});
    FollowWindow* opened = toolkit_.OpenFollowWindow(&events_);
    ASSERT_NE(opened, nullptr);
    window_ = toolkit_.OpenedFollowWindow();
    ASSERT_EQ(static_cast<FollowWindow*>(window_), opened);
  }

  // Each Part value is used as a child control id, both here through GetDlgItem and as idFrom in
  // the notifications sent below.
  HWND Control(Part part) const { return GetDlgItem(window_->Window(), part); }
  HWND Table() const { return Control(Part::kTable); }
  void Click(Part part) { test::Press(Control(part)); }
  bool Enabled(Part part) const { return IsWindowEnabled(Control(part)) != FALSE; }
  bool Checked(Part part) const { return test::IsChecked(Control(part)); }

  std::wstring Cell(int line, int column) const { return test::CellOf(Table(), line, column); }
  std::vector<std::wstring> Column(int column) const { return test::ColumnOf(Table(), column); }
  // Index -1 clears the selection on every row first, so afterwards exactly the given lines are
  // selected.
  void Select(std::initializer_list<int> lines) {
    ListView_SetItemState(Table(), -1, 0, LVIS_SELECTED);
    for (int line : lines) ListView_SetItemState(Table(), line, LVIS_SELECTED, LVIS_SELECTED);
  }
  void SortBy(int column) { test::ClickColumnHeader(Table(), column); }
  // Five rounds of 20 ms give posted messages and the window's timer time to run; the tick count
  // and the posted Enter key depend on this.
  void Pump() {
    for (int round = 0; round < 5; ++round) toolkit_.DelayWithEvents(20);
  }

  // Declared before toolkit_, so it is destroyed after it. Closing the window when the toolkit
  // goes still reaches OnClosed on a live object.
  RecordedEvents events_;
  Win32Toolkit toolkit_;
  // Not owned: the toolkit hands it out and destroys the window itself.
  Win32FollowWindow* window_ = nullptr;
};

TEST_F(Win32FollowWindowTest, OpensWithEveryControlItsTextAndItsName) {
  HWND window = window_->Window();
  EXPECT_EQ(TextOf(window), Wide("关注"));
  EXPECT_TRUE(IsWindowVisible(window));
  RECT client;
  GetClientRect(window, &client);

  const struct {
    Part part;
    const wchar_t* className;
    const char* text;
  } controls[] = {
      {Part::kTable, L"SysListView32", "关注的歌手"},
      {Part::kAdd, L"Button", "添加…"},
      {Part::kUnfollow, L"Button", "取消关注"},
      {Part::kSync, L"Button", "立即同步"},
      {Part::kStop, L"Button", "停止"},
      {Part::kOpenFolder, L"Button", "打开文件夹"},
      {Part::kOpenPage, L"Button", "打开目录页"},
      {Part::kDaily, L"Button", "每天自动同步"},
      {Part::kTimeLabel, L"Static", "时间"},
      {Part::kTime, L"SysDateTimePick32", nullptr},
      {Part::kScheduleLine, L"Static", "未设置定时同步"},
      {Part::kSummary, L"Static", ""},
  };
  // Each control's rectangle is checked against every earlier one, so no two controls overlap.
  std::vector<RECT> places;
  for (const auto& expected : controls) {
    SCOPED_TRACE(static_cast<int>(expected.part));
    HWND control = Control(expected.part);
    ASSERT_NE(control, nullptr);
    // Streaming the class name's length helps tell a wrong class from an empty one when the
    // comparison fails.
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), expected.className), 0) << ClassOf(control).size();
    // The text is the name screen readers give the control (the list view's is set as its text).
    if (expected.text != nullptr) {
      EXPECT_EQ(TextOf(control), Wide(expected.text));
    }
    const RECT place = PlaceOf(control, window);
    EXPECT_GE(place.left, 0);
    EXPECT_LE(place.right, client.right);
    EXPECT_LE(place.bottom, client.bottom);
    EXPECT_GT(place.right - place.left, 0);
    for (const RECT& other : places) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &place, &other));
    }
    places.push_back(place);
  }
  // The time box takes its name from the label right before it.
  EXPECT_EQ(GetWindow(Control(Part::kTime), GW_HWNDPREV), Control(Part::kTimeLabel));
  // An auto check box toggles itself when clicked; the schedule test relies on this to get two
  // reports from two clicks.
  EXPECT_EQ(GetWindowLongW(Control(Part::kDaily), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  // The table must allow several selected rows, because the sync and unfollow buttons act on every
  // selected row.
  EXPECT_EQ(GetWindowLongW(Table(), GWL_STYLE) & LVS_SINGLESEL, 0);

  const char* headers[] = {"歌手", "Singroveuid", "文件夹", "作品", "上次同步", "状态"};
  // Uses kColumnCount against a six-entry array, so the window must have no more than six columns.
  for (int column = 0; column < Win32FollowWindow::kColumnCount; ++column) {
    const std::optional<std::wstring> header = test::ColumnHeaderOf(Table(), column);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, Wide(headers[column]));
  }

  // With no singer only adding and the schedule can be used; the default time is 03:00.
  EXPECT_TRUE(Enabled(Part::kAdd));
  for (Part part :
       {Part::kUnfollow, Part::kSync, Part::kStop, Part::kOpenFolder, Part::kOpenPage}) {
    EXPECT_FALSE(Enabled(part)) << static_cast<int>(part);
  }
  EXPECT_TRUE(Enabled(Part::kDaily));
  EXPECT_FALSE(Checked(Part::kDaily));
  EXPECT_EQ(TextOf(Control(Part::kTime)).substr(0, 5), L"03:00");
  // The window's timer must call OnTick at least once within the roughly 100 ms that Pump runs.
  Pump();
  EXPECT_GE(events_.ticks, 1);
}

// The name screen readers get for the control through Active Accessibility; nothing when it has
// none.
std::optional<std::wstring> AccessibleNameOf(HWND control) {
  // Asks the client object for the name of the control itself (CHILDID_SELF). The object is
  // released before the result is checked, and the BSTR is copied by its length and then freed.
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&accessible)))) {
    return std::nullopt;
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT asked = accessible->get_accName(self, &name);
  accessible->Release();
  // A call that succeeds without giving a name, or that fails, counts as no name.
  if (asked != S_OK || name == nullptr) return std::nullopt;
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

TEST_F(Win32FollowWindowTest, EveryControlHasTheNameScreenReadersAnnounce) {
  // Wine keeps no names set over the derived ones: there the set ones show their derived name.
  HWND scratch = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, window_->Window(),
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  // Probes on a scratch label whether a name set over the derived one is kept here; the answer
  // decides which name each control must show.
  const bool namesKept = SetAccessibleName(scratch, L"x");
  DestroyWindow(scratch);
  // The summary's derived name is its text, so the text is set first to have a known value to
  // compare.
  window_->SetSummary("同步完成：1 位歌手，新 0 首，失败 0 首");
  const struct {
    Part part;
    const char* name;
    const char* derived;  // set over what the system derives: null when the system's is the name
  } controls[] = {
      {Part::kTable, "关注的歌手", nullptr},
      {Part::kAdd, "添加", "添加…"},
      {Part::kUnfollow, "取消关注", nullptr},
      {Part::kSync, "立即同步", nullptr},
      {Part::kStop, "停止", nullptr},
      {Part::kOpenFolder, "打开文件夹", nullptr},
      {Part::kOpenPage, "打开目录页", nullptr},
      {Part::kDaily, "每天自动同步", nullptr},
      {Part::kTime, "时间", "03:00"},
      {Part::kScheduleLine, "定时同步", "未设置定时同步"},
      {Part::kSummary, "结果", "同步完成：1 位歌手，新 0 首，失败 0 首"},
  };
  for (const auto& expected : controls) {
    SCOPED_TRACE(expected.name);
    const std::optional<std::wstring> name = AccessibleNameOf(Control(expected.part));
    ASSERT_TRUE(name.has_value());
    // Where set names are not kept, only a prefix of the derived name is compared. The time box's
    // text starts with "03:00", for example, but may carry more.
    if (expected.derived == nullptr || namesKept) {
      EXPECT_EQ(*name, Wide(expected.name));
    } else {
      EXPECT_EQ(name->substr(0, Wide(expected.derived).size()), Wide(expected.derived));
    }
  }
}

TEST_F(Win32FollowWindowTest, RowsShowTheirSyncAndTheSyncingOneDrawsItsProgress) {
  // Three cases: a row synced before, one never synced (no time), and one with an empty name.
  window_->SetRows({Singer("13000", "小明", 12, "2026-01-31 08:00"), Singer("10037", "阿花", 37),
                    Singer("20001", "", 0)});
  ASSERT_EQ(ListView_GetItemCount(Table()), 3);
  EXPECT_EQ(Column(Win32FollowWindow::kUidColumn),
            (std::vector<std::wstring>{L"13000", L"10037", L"20001"}));
  EXPECT_EQ(Cell(0, Win32FollowWindow::kNameColumn), Wide("小明"));
  EXPECT_EQ(Cell(0, Win32FollowWindow::kFolderColumn), L"C:\\Music\\13000");
  EXPECT_EQ(Cell(0, Win32FollowWindow::kRecordingsColumn), L"12");
  EXPECT_EQ(Cell(0, Win32FollowWindow::kLastSyncColumn), Wide("2026-01-31 08:00　新 0　完成"));
  EXPECT_EQ(Cell(1, Win32FollowWindow::kLastSyncColumn), Wide("从未同步"));
  EXPECT_EQ(Cell(0, Win32FollowWindow::kStateColumn), L"");
  EXPECT_TRUE(Enabled(Part::kSync));

  FollowRow syncing = Singer("13000", "小明", 12);
  syncing.state = FollowRowState::kSyncing;
  syncing.done = 1;
  syncing.total = 2;
  FollowRow waiting = Singer("10037", "阿花", 37);
  waiting.state = FollowRowState::kWaiting;
  FollowRow skipped = Singer("20001", "", 0);
  skipped.state = FollowRowState::kSkipped;
  skipped.note = "已在另一个窗口中保存";
  // Rows are matched by uid. The state text comes from each row's state: the syncing one shows
  // done / total, and the skipped one shows its note.
  for (const FollowRow& row : {syncing, waiting, skipped}) window_->ChangeRow(row);
  window_->ChangeRow(Singer("99999", "nobody", 1));  // no such row: nothing changes
  EXPECT_EQ(Column(Win32FollowWindow::kStateColumn),
            (std::vector<std::wstring>{Wide("同步中 1 / 2"), Wide("等待"),
                                       Wide("已在另一个窗口中保存")}));

  // The state cell of the singer being synced is a bar filled to half; the others are not.
  UpdateWindow(Table());
  // With done 1 of total 2 the bar fills the left half of the cell. A pixel 5 px inside the left
  // edge is therefore in the fill, one 5 px inside the right edge is not, and the waiting row's
  // cell has no bar at all.
  RECT cell{};
  ListView_GetSubItemRect(Table(), 0, Win32FollowWindow::kStateColumn, LVIR_BOUNDS, &cell);
  RECT waitingCell{};
  ListView_GetSubItemRect(Table(), 1, Win32FollowWindow::kStateColumn, LVIR_BOUNDS, &waitingCell);
  HDC context = GetDC(Table());
  // Sampling at mid-height keeps clear of the grid lines at the cell's top and bottom.
  const int middle = (cell.top + cell.bottom) / 2;
  const COLORREF filled = GetPixel(context, cell.left + 5, middle);
  const COLORREF empty = GetPixel(context, cell.right - 5, middle);
  const COLORREF other =
      GetPixel(context, waitingCell.left + 5, (waitingCell.top + waitingCell.bottom) / 2);
  ReleaseDC(Table(), context);
  // This is the bar's fill colour; the other two samples must differ from it.
  EXPECT_EQ(filled, RGB(6, 176, 37));
  EXPECT_NE(empty, RGB(6, 176, 37));
  EXPECT_NE(other, RGB(6, 176, 37));
}

TEST_F(Win32FollowWindowTest, SortsByEveryColumnAndTheButtonsActOnTheSelectedRows) {
  window_->SetRows({Singer("13000", "b", 12, "2026-01-31 08:00"), Singer("9", "c", 37),
                    Singer("10037", "a", 5, "2026-02-01 08:00")});
  // The first click on a column sorts ascending and the second reverses it. Uids sort as numbers
  // ("9" before "10037"), and the row with no last sync comes first.
  const struct {
    int column;
    std::vector<std::wstring> uids;  // ascending
  } sorts[] = {
      {Win32FollowWindow::kNameColumn, {L"10037", L"13000", L"9"}},
      {Win32FollowWindow::kUidColumn, {L"9", L"10037", L"13000"}},
      {Win32FollowWindow::kRecordingsColumn, {L"10037", L"13000", L"9"}},
      {Win32FollowWindow::kLastSyncColumn, {L"9", L"13000", L"10037"}},
  };
  for (const auto& sort : sorts) {
    SCOPED_TRACE(sort.column);
    SortBy(sort.column);
    EXPECT_EQ(Column(Win32FollowWindow::kUidColumn), sort.uids);
    SortBy(sort.column);
    EXPECT_EQ(Column(Win32FollowWindow::kUidColumn),
              std::vector<std::wstring>(sort.uids.rbegin(), sort.uids.rend()));
  }
  // The previous column was left descending; a click on a different column starts ascending.
  SortBy(Win32FollowWindow::kUidColumn);  // 9, 10037, 13000

  // Nothing selected: sync takes every row; the others want a row.
  Click(Part::kSync);
  EXPECT_FALSE(Enabled(Part::kUnfollow));
  Select({0, 2});
  EXPECT_TRUE(Enabled(Part::kUnfollow));
  EXPECT_TRUE(Enabled(Part::kOpenFolder));
  Click(Part::kSync);
  Click(Part::kUnfollow);
  Click(Part::kOpenFolder);
  Click(Part::kOpenPage);
  Click(Part::kAdd);
  EXPECT_EQ(events_.syncs, (std::vector<Uids>{{}, {"9", "13000"}}));
  EXPECT_EQ(events_.unfollows, (std::vector<Uids>{{"9", "13000"}}));
  // Open folder and open page act on the first selected row only, here "9".
  EXPECT_EQ(events_.folders, Uids{"9"});
  EXPECT_EQ(events_.pages, Uids{"9"});
  EXPECT_EQ(events_.adds, 1);

  // New rows keep their sorted place and the selected singers stay selected.
  window_->SetRows({Singer("13000", "b", 12), Singer("9", "c", 37), Singer("10037", "a", 5)});
  EXPECT_EQ(Column(Win32FollowWindow::kUidColumn),
            (std::vector<std::wstring>{L"9", L"10037", L"13000"}));
  Click(Part::kUnfollow);
  EXPECT_EQ(events_.unfollows.back(), (Uids{"9", "13000"}));

  // A double press on a row opens it, and so does Enter in the table, which the window's keyboard
  // navigation turns into its default command.
  NMITEMACTIVATE press{};
  press.hdr.hwndFrom = Table();
  press.hdr.idFrom = Part::kTable;
  press.hdr.code = NM_DBLCLK;
  press.iItem = 1;
  SendMessageW(window_->Window(), WM_NOTIFY, Part::kTable, reinterpret_cast<LPARAM>(&press));
  SetFocus(Table());
  Select({2});
  PostMessageW(Table(), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(events_.opened, (Uids{"10037", "13000"}));
}

TEST_F(Win32FollowWindowTest, TheScheduleShowsWhatIsInstalledAndTellsWhatTheUserChanges) {
  // A daily schedule at 04:30. Its next and last runs appear only in the schedule line.
  FollowScheduleView daily;
  daily.daily = true;
  daily.hour = 4;
  daily.minute = 30;
  daily.nextRun = "2026-02-01 04:30";
  daily.lastRun = "2026-01-31 04:31 完成";
  window_->SetSchedule(daily);
  EXPECT_TRUE(Checked(Part::kDaily));
  EXPECT_EQ(TextOf(Control(Part::kTime)).substr(0, 5), L"04:30");
  EXPECT_EQ(TextOf(Control(Part::kScheduleLine)),
            Wide("下次：2026-02-01 04:30　上次定时同步：2026-01-31 04:31 完成"));
  EXPECT_TRUE(events_.schedules.empty());  // shown, not told back

  // Unchecking reports (false, 4, 30), and checking again reports (true, 4, 30), keeping the shown
  // time.
  Click(Part::kDaily);
  Click(Part::kDaily);
  // The time changed by the user, while the box is checked.
  SYSTEMTIME time{};
  // The current value is read first, so only the hour and minute change while the date fields stay
  // valid.
  SendMessageW(Control(Part::kTime), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  time.wHour = 22;
  time.wMinute = 15;
  SendMessageW(Control(Part::kTime), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
  // The change notification is sent by hand. The expected list has a single 22:15 entry, so only
  // this notification is reported.
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = Control(Part::kTime);
  change.nmhdr.idFrom = Part::kTime;
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.st = time;
  SendMessageW(window_->Window(), WM_NOTIFY, Part::kTime, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(events_.schedules, (std::vector<std::tuple<bool, int, int>>{
                                   {false, 4, 30}, {true, 4, 30}, {true, 22, 15}}));

  // A schedule made on the command line every N hours, and a schedule that could not be set.
  FollowScheduleView every;
  // A schedule every N hours is not daily, so the box is cleared and the line names the interval.
  every.everyHours = 6;
  every.nextRun = "2026-02-01 06:00";
  window_->SetSchedule(every);
  EXPECT_FALSE(Checked(Part::kDaily));
  EXPECT_EQ(TextOf(Control(Part::kScheduleLine)), Wide("已设置每 6 小时　下次：2026-02-01 06:00"));
  // A problem replaces the whole line and is shown after a fixed prefix.
  FollowScheduleView refused;
  refused.problem = "任务计划程序拒绝了任务（拒绝访问）";
  window_->SetSchedule(refused);
  EXPECT_EQ(TextOf(Control(Part::kScheduleLine)),
            Wide("不能设置定时同步：任务计划程序拒绝了任务（拒绝访问）"));
}

// Stop is enabled only while syncing, and all four buttons are disabled while stopping. Open
// folder and the schedule box stay enabled in every phase.
TEST_F(Win32FollowWindowTest, ThePhasesEnableTheButtons) {
  window_->SetRows({Singer("13000", "b", 12)});
  Select({0});
  const struct {
    FollowPhase phase;
    bool add, unfollow, sync, stop;
  } phases[] = {
      {FollowPhase::kSyncing, false, false, false, true},
      {FollowPhase::kStopping, false, false, false, false},
      {FollowPhase::kIdle, true, true, true, false},
  };
  for (const auto& expected : phases) {
    SCOPED_TRACE(static_cast<int>(expected.phase));
    window_->SetPhase(expected.phase);
    EXPECT_EQ(Enabled(Part::kAdd), expected.add);
    EXPECT_EQ(Enabled(Part::kUnfollow), expected.unfollow);
    EXPECT_EQ(Enabled(Part::kSync), expected.sync);
    EXPECT_EQ(Enabled(Part::kStop), expected.stop);
    EXPECT_TRUE(Enabled(Part::kOpenFolder));
    EXPECT_TRUE(Enabled(Part::kDaily));
  }
  // The stop click reaches the program only because the syncing phase enables the button.
  window_->SetPhase(FollowPhase::kSyncing);
  Click(Part::kStop);
  EXPECT_EQ(events_.stops, 1);
  window_->SetSummary("同步完成：1 位歌手，新 0 首，失败 0 首");
  EXPECT_EQ(TextOf(Control(Part::kSummary)), Wide("同步完成：1 位歌手，新 0 首，失败 0 首"));
}

// Each dialog is answered by an object that waits for a window with the given title. The scopes
// end every answerer before the next question is asked.
TEST_F(Win32FollowWindowTest, AsksForAUidAFolderAndYesOrNo) {
  {
    // The answerer records the question and the text proposed by AskText's second argument, and
    // types its own answer.
    LineAnswerer answer(Wide("关注"), Wide("13000"));
    EXPECT_EQ(window_->AskText("要关注的Singroveuid：", "100"),
              std::optional<std::string>("13000"));
    EXPECT_TRUE(answer.seen);
    EXPECT_EQ(answer.proposed, L"100");
    EXPECT_EQ(answer.question, Wide("要关注的Singroveuid："));
  }
  {
    // Answering with nothing cancels the dialog, and AskText then gives no value.
    LineAnswerer cancel(Wide("关注"), std::nullopt);
    EXPECT_EQ(window_->AskText("要关注的Singroveuid：", ""), std::nullopt);
  }
  // The process id keeps the folder name apart from other runs. The folder is made beforehand so
  // the dialog can pick it, and removed afterwards.
  const std::filesystem::path chosen = std::filesystem::temp_directory_path() /
                                       (L"singrove-关注-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(chosen);
  {
    FolderDialogAnswerer choose(Wide("选择关注的歌手的文件夹"), chosen.wstring());
    // The dialog starts in the parent folder, and the answerer picks the child inside it.
    const std::optional<std::string> folder = window_->ChooseFolder(chosen.parent_path().string());
    EXPECT_TRUE(choose.seen);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(Wide(*folder), chosen.wstring());
  }
  std::filesystem::remove_all(chosen);
  {
    const QuestionAnswerer yes(Wide("关注"), IDYES);
    EXPECT_TRUE(window_->Ask("取消关注小明吗？"));
  }
  {
    QuestionAnswerer no(Wide("关注"), IDNO);
    EXPECT_FALSE(window_->Ask("取消关注小明吗？"));
    EXPECT_EQ(no.question, Wide("取消关注小明吗？"));
  }
}

TEST_F(Win32FollowWindowTest, ClosingAsksTheProgramAndTheToolkitClosesItsWindow) {
  HWND window = window_->Window();
  // allowClose is still false, so this close is asked about and refused, and the window stays.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(events_.closeRequests, 1);
  EXPECT_TRUE(IsWindow(window));
  events_.allowClose = true;
  SendMessageW(window, WM_CLOSE, 0, 0);
  // Once allowed, the window is destroyed, OnClosed runs exactly once and the toolkit no longer
  // reports an open follow window.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(events_.closed, 1);
  EXPECT_EQ(toolkit_.OpenedFollowWindow(), nullptr);

  // Once the main window is gone it closes without asking; a toolkit that goes closes it.
  RecordedEvents afterMain;
  RecordedEvents withToolkit;
  {
    Win32Toolkit other;
    other.LoadWindow({.x = 0, .y = 0, .width = 387, .height = 428, .caption = "other"});
    ASSERT_NE(other.OpenFollowWindow(&afterMain), nullptr);
    HWND follow = other.OpenedFollowWindow()->Window();
    // With the main window closed, the follow window's close goes through without calling
    // OnCloseRequested.
    SendMessageW(other.MainWindow(), WM_CLOSE, 0, 0);
    SendMessageW(follow, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(follow));
    // A second follow window is left open; the destruction of other at the block's end closes it,
    // again without asking.
    ASSERT_NE(other.OpenFollowWindow(&withToolkit), nullptr);
  }
  EXPECT_EQ(afterMain.closeRequests, 0);
  EXPECT_EQ(afterMain.closed, 1);
  EXPECT_EQ(withToolkit.closeRequests, 0);
  EXPECT_EQ(withToolkit.closed, 1);
}

}  // namespace
}  // namespace singrove
