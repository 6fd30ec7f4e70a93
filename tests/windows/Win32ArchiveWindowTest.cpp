// The archive window on the system's own controls, driven through the archive window interface
// with a program that records what the window tells it: its controls and texts, rows added and
// changed in a virtual table, sorting and filtering, the phases and the buttons they enable, the
// choices delivered with start, a retry of the failed row, the overall line and the summary, and
// closing while a run goes on. Runs under Wine with a display.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/win32/WindowsCodePages.h"
#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/win32/AccessibleName.h"
#include "platform/toolkit/win32/Win32Toolkit.h"
#include "tests/windows/Win32Controls.h"
#include "tests/windows/Win32Dialogs.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

using test::ClassOf;
using test::FolderDialogAnswerer;
using test::PlaceOf;
using test::QuestionAnswerer;
using test::TextOf;
using test::Wide;

using Part = Win32ArchiveWindow::Part;

// The downloads at once that the program offers.
constexpr ArchiveJobs kJobs{.fewest = 1, .most = 8, .proposed = 3};

// What the window told the program.
class RecordedEvents final : public ArchiveWindowEvents {
 public:
  void OnStart(const ArchiveChoices& choices) override { starts.push_back(choices); }
  void OnPause() override { ++pauses; }
  void OnResume() override { ++resumes; }
  void OnStop() override { ++stops; }
  void OnRetry(std::size_t row) override { retries.push_back(row); }
  void OnFollowChanged(bool followed, const ArchiveChoices& choices) override {
    follows.emplace_back(followed, choices);
  }
  void OnOpenPage(const std::string& folder) override { pages.push_back(folder); }
  void OnTick() override { ++ticks; }
  bool OnCloseRequested() override {
    ++closeRequests;
    return allowClose;
  }
  void OnClosed() override { ++closed; }

  std::vector<ArchiveChoices> starts;
  int pauses = 0;
  int resumes = 0;
  int stops = 0;
  std::vector<std::size_t> retries;
  std::vector<std::pair<bool, ArchiveChoices>> follows;
  std::vector<std::string> pages;
  int ticks = 0;
  int closeRequests = 0;
  bool allowClose = false;
  int closed = 0;
};

ArchiveRow Row(std::string title, std::int64_t comments, std::int64_t plays,
               ArchiveRowStatus status = ArchiveRowStatus::kQueued) {
  ArchiveRow row;
  row.title = std::move(title);
  row.comments = comments;
  row.plays = plays;
  row.status = status;
  return row;
}

class Win32ArchiveWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit_.LoadWindow({.x = 0, .y = 0, .width = 387, .height = 428, .caption = "main"});
    ArchiveWindow* opened = toolkit_.OpenArchiveWindow("13000", kJobs, &events_);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(toolkit_.ArchiveWindows().size(), 1u);
    window_ = toolkit_.ArchiveWindows().front();
    ASSERT_EQ(static_cast<ArchiveWindow*>(window_), opened);
  }

  HWND Control(Part part) const { return GetDlgItem(window_->Window(), part); }
  HWND Table() const { return Control(Part::kTable); }
  void Click(Part part) { test::Press(Control(part)); }
  bool Enabled(Part part) const { return IsWindowEnabled(Control(part)) != FALSE; }

  // The text the table shows at line, column (the list view asks the window for it).
  std::wstring Cell(int line, int column) const { return test::CellOf(Table(), line, column); }
  std::vector<std::wstring> Column(int column) const { return test::ColumnOf(Table(), column); }
  void Select(int line) {
    ListView_SetItemState(Table(), line, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
  void PumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      toolkit_.DelayWithEvents(20);
    }
  }

  RecordedEvents events_;
  Win32Toolkit toolkit_;
  Win32ArchiveWindow* window_ = nullptr;
};

TEST_F(Win32ArchiveWindowTest, OpensWithEveryControlItsTextAndTheDefaults) {
  HWND window = window_->Window();
  EXPECT_EQ(TextOf(window), Wide("全部保存 - 13000"));
  EXPECT_TRUE(IsWindowVisible(window));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 520);

  const struct {
    Part part;
    const wchar_t* className;
    const char* text;
  } controls[] = {
      {Part::kHeading, L"Static", "Singroveuid：13000"},
      {Part::kFolderLabel, L"Static", "文件夹："},
      {Part::kFolder, L"Edit", nullptr},
      {Part::kChooseFolder, L"Button", "选择…"},
      {Part::kOpenFolder, L"Button", "打开文件夹"},
      {Part::kJobsLabel, L"Static", "同时下载："},
      {Part::kJobs, L"Edit", "3"},
      {Part::kJobsSpin, L"msctls_updown32", nullptr},
      {Part::kTags, L"Button", "写入标签（歌名和页面地址）"},
      {Part::kFilterLabel, L"Static", "筛选歌名："},
      {Part::kFilter, L"Edit", ""},
      {Part::kTable, L"SysListView32", "作品"},
      {Part::kOverallBar, L"msctls_progress32", "总进度"},
      {Part::kOverallText, L"Static", "0 / 0 首　0 字节"},
      {Part::kStart, L"Button", "开始"},
      {Part::kPause, L"Button", "暂停"},
      {Part::kResume, L"Button", "继续"},
      {Part::kStop, L"Button", "停止"},
      {Part::kRetry, L"Button", "重试所选"},
      {Part::kSummary, L"Static", ""},
  };
  HWND previous = nullptr;
  for (const auto& expected : controls) {
    SCOPED_TRACE(static_cast<int>(expected.part));
    HWND control = Control(expected.part);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), expected.className), 0);
    if (expected.text != nullptr) {
      EXPECT_EQ(TextOf(control), Wide(expected.text));
    }
    const RECT place = PlaceOf(control, window);
    EXPECT_GE(place.left, 0);
    EXPECT_LE(place.right, 640);
    EXPECT_LE(place.bottom, 520);
    EXPECT_GT(place.right - place.left, 0);
    // A label comes right before the box it names: screen readers take the box's name from it.
    if (expected.part == Part::kFolder || expected.part == Part::kJobs ||
        expected.part == Part::kFilter) {
      EXPECT_EQ(GetWindow(control, GW_HWNDPREV), previous);
    }
    previous = control;
  }

  // The folder: the user id in the user's music folder, which exists.
  const std::filesystem::path music = MusicFolder();
  ASSERT_FALSE(music.empty());
  EXPECT_TRUE(std::filesystem::is_directory(music));
  EXPECT_EQ(TextOf(Control(Part::kFolder)), (music / L"13000").wstring());
  EXPECT_EQ(window_->Folder(), ArchivePathText(DefaultArchiveFolder("13000")));
  EXPECT_EQ(SendMessageW(Control(Part::kTags), BM_GETCHECK, 0, 0), BST_CHECKED);

  HWND table = Table();
  EXPECT_NE(GetWindowLongW(table, GWL_STYLE) & LVS_OWNERDATA, 0);
  EXPECT_EQ(GetWindowLongW(table, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_NE(ListView_GetExtendedListViewStyle(table) & LVS_EX_FULLROWSELECT, 0u);
  const char* headers[] = {"歌名", "留言", "收听", "大小", "状态"};
  for (int column = 0; column < 5; ++column) {
    const std::optional<std::wstring> header = test::ColumnHeaderOf(table, column);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, Wide(headers[column]));
  }
  EXPECT_EQ(ListView_GetColumnWidth(table, Win32ArchiveWindow::kStatusColumn), 170);

  // Ready: only start (and the settings) can be used.
  EXPECT_TRUE(Enabled(Part::kStart));
  EXPECT_FALSE(Enabled(Part::kPause));
  EXPECT_FALSE(Enabled(Part::kResume));
  EXPECT_FALSE(Enabled(Part::kStop));
  EXPECT_FALSE(Enabled(Part::kRetry));
  EXPECT_TRUE(Enabled(Part::kFolder));

  // It tells the program every tenth of a second or so while it is open.
  PumpFor(std::chrono::milliseconds(400));
  EXPECT_GE(events_.ticks, 2);
  window_->SetHeading("13000", "小明的主页");
  EXPECT_EQ(TextOf(Control(Part::kHeading)), Wide("Singroveuid：13000　小明的主页"));
}

TEST_F(Win32ArchiveWindowTest, StartDeliversTheChoicesAndThePhasesEnableTheButtons) {
  window_->SetFolder("D:\\歌\\13000");
  SendMessageW(Control(Part::kJobsSpin), UDM_SETPOS32, 0, 5);
  SendMessageW(Control(Part::kTags), BM_CLICK, 0, 0);
  Click(Part::kStart);
  ASSERT_EQ(events_.starts.size(), 1u);
  EXPECT_EQ(events_.starts[0].folder, "D:\\歌\\13000");
  EXPECT_EQ(events_.starts[0].jobs, 5);
  EXPECT_FALSE(events_.starts[0].tags);

  // Jobs typed beyond the range are held to it.
  SetWindowTextW(Control(Part::kJobs), L"12");
  Click(Part::kStart);
  ASSERT_EQ(events_.starts.size(), 2u);
  EXPECT_EQ(events_.starts[1].jobs, 8);
  SetWindowTextW(Control(Part::kJobs), L"");
  Click(Part::kStart);
  ASSERT_EQ(events_.starts.size(), 3u);
  EXPECT_EQ(events_.starts[2].jobs, 3);

  window_->SetPhase(ArchivePhase::kRunning);
  EXPECT_FALSE(Enabled(Part::kStart));
  EXPECT_TRUE(Enabled(Part::kPause));
  EXPECT_FALSE(Enabled(Part::kResume));
  EXPECT_TRUE(Enabled(Part::kStop));
  for (Part setting : {Part::kFolder, Part::kChooseFolder, Part::kJobs, Part::kTags}) {
    EXPECT_FALSE(Enabled(setting)) << static_cast<int>(setting);
  }
  Click(Part::kPause);
  EXPECT_EQ(events_.pauses, 1);

  window_->SetPhase(ArchivePhase::kPaused);
  EXPECT_FALSE(Enabled(Part::kPause));
  EXPECT_TRUE(Enabled(Part::kResume));
  EXPECT_TRUE(Enabled(Part::kStop));
  Click(Part::kResume);
  EXPECT_EQ(events_.resumes, 1);
  Click(Part::kStop);
  EXPECT_EQ(events_.stops, 1);

  window_->SetPhase(ArchivePhase::kEnded);
  EXPECT_TRUE(Enabled(Part::kStart));
  EXPECT_FALSE(Enabled(Part::kStop));
  EXPECT_TRUE(Enabled(Part::kFolder));
  window_->SetSummary("完成：已保存 2 首，已存在 1 首，失败 1 首");
  EXPECT_EQ(TextOf(Control(Part::kSummary)), Wide("完成：已保存 2 首，已存在 1 首，失败 1 首"));

  window_->SetOverall(
      {.done = 5, .total = 3000, .bytes = 1048576, .bytesPerSecond = 524288, .secondsLeft = 62});
  EXPECT_EQ(TextOf(Control(Part::kOverallText)),
            Wide("5 / 3000 首　1.0 MB　512.0 KB/秒　剩余 1:02"));
  EXPECT_EQ(SendMessageW(Control(Part::kOverallBar), PBM_GETPOS, 0, 0), 5);
  EXPECT_EQ(SendMessageW(Control(Part::kOverallBar), PBM_GETRANGE, FALSE, 0), 3000);
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != FALSE;
}

TEST_F(Win32ArchiveWindowTest, TheFollowCheckBoxAndThePageButtonSpeakForTheSettingsShown) {
  HWND window = window_->Window();
  HWND follow = Control(Part::kFollow);
  HWND page = Control(Part::kOpenPage);
  ASSERT_NE(follow, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(follow), Wide("关注（定时同步）"));
  EXPECT_EQ(GetWindowLongW(follow, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(TextOf(page), Wide("打开目录页"));
  EXPECT_EQ(SendMessageW(follow, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // In the tab order each comes after its neighbour: the heading, the button opening the folder.
  EXPECT_EQ(GetWindow(follow, GW_HWNDPREV), Control(Part::kHeading));
  EXPECT_EQ(GetWindow(page, GW_HWNDPREV), Control(Part::kOpenFolder));

  // At the window's size and at its smallest, both stand whole in the window and on no other
  // control.
  for (const SIZE client : {SIZE{640, 520}, SIZE{480, 400}}) {
    SCOPED_TRACE(client.cx);
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    for (HWND added : {follow, page}) {
      const RECT place = PlaceOf(added, window);
      EXPECT_GE(place.left, 0);
      EXPECT_LE(place.right, client.cx);
      for (int part = Part::kHeading; part <= Part::kSummary; ++part) {
        EXPECT_FALSE(Overlap(place, PlaceOf(Control(static_cast<Part>(part)), window))) << part;
      }
    }
    EXPECT_FALSE(Overlap(PlaceOf(follow, window), PlaceOf(page, window)));
  }

  // The program shows the followed singer's settings and the state of the list.
  window_->SetChoices({.folder = "D:\\关注\\13000", .jobs = 11, .tags = false});
  window_->SetFollowed(true);
  EXPECT_EQ(SendMessageW(follow, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(events_.follows.empty());  // shown, not told back

  // A press tells the program the new state with the settings as they are now.
  SendMessageW(Control(Part::kJobsSpin), UDM_SETPOS32, 0, 2);
  SendMessageW(follow, BM_CLICK, 0, 0);
  SendMessageW(Control(Part::kTags), BM_CLICK, 0, 0);
  SendMessageW(follow, BM_CLICK, 0, 0);
  ASSERT_EQ(events_.follows.size(), 2u);
  EXPECT_FALSE(events_.follows[0].first);
  EXPECT_EQ(events_.follows[0].second.folder, "D:\\关注\\13000");
  EXPECT_EQ(events_.follows[0].second.jobs, 2);
  EXPECT_FALSE(events_.follows[0].second.tags);
  EXPECT_TRUE(events_.follows[1].first);
  EXPECT_TRUE(events_.follows[1].second.tags);

  // Jobs shown are held to the window's range.
  window_->SetChoices({.folder = "E:\\x", .jobs = 11, .tags = true});
  EXPECT_EQ(TextOf(Control(Part::kJobs)), L"8");
  window_->SetChoices({.folder = "E:\\x", .jobs = 0, .tags = true});
  EXPECT_EQ(TextOf(Control(Part::kJobs)), L"1");

  SendMessageW(page, BM_CLICK, 0, 0);
  EXPECT_EQ(events_.pages, std::vector<std::string>{"E:\\x"});
}

TEST_F(Win32ArchiveWindowTest, RowsAreAddedAndChangedInPlaceAndAFailedOneIsRetried) {
  std::vector<ArchiveRow> rows;
  for (int k = 0; k < 3000; ++k) rows.push_back(Row("歌 " + std::to_string(k), k % 7, 3000 - k));
  window_->AddRows(rows);
  ASSERT_EQ(ListView_GetItemCount(Table()), 3000);
  EXPECT_EQ(Cell(0, 0), Wide("歌 0"));
  EXPECT_EQ(Cell(2999, 0), Wide("歌 2999"));
  EXPECT_EQ(Cell(1, 1), L"1");
  EXPECT_EQ(Cell(1, 2), L"2999");
  EXPECT_EQ(Cell(1, 3), L"");
  EXPECT_EQ(Cell(1, 4), Wide("排队中"));

  window_->ChangeRows(1, {{.title = "歌 1",
                           .comments = 1,
                           .plays = 2999,
                           .size = 1000,
                           .status = ArchiveRowStatus::kDownloading,
                           .received = 455,
                           .reason = {}},
                          {.title = "歌 2",
                           .comments = 2,
                           .plays = 2998,
                           .size = 2048,
                           .status = ArchiveRowStatus::kSaved,
                           .received = 2048,
                           .reason = {}},
                          {.title = "歌 3",
                           .comments = 3,
                           .plays = 2997,
                           .status = ArchiveRowStatus::kFailed,
                           .reason = "the audio answered 404"}});
  EXPECT_EQ(Cell(1, 3), Wide("1000 字节"));
  EXPECT_EQ(Cell(1, 4), Wide("下载中 45%"));
  EXPECT_EQ(Cell(2, 3), L"2.0 KB");
  EXPECT_EQ(Cell(2, 4), Wide("已保存"));
  EXPECT_EQ(Cell(3, 4), Wide("失败：the audio answered 404"));
  EXPECT_EQ(Cell(4, 4), Wide("排队中"));
  // A change past the last row is ignored, one reaching past it is cut there.
  window_->ChangeRows(3000, {Row("x", 0, 0)});
  window_->ChangeRows(2999, {Row("末", 0, 0), Row("x", 0, 0)});
  EXPECT_EQ(ListView_GetItemCount(Table()), 3000);
  EXPECT_EQ(Cell(2999, 0), Wide("末"));

  // Retry follows the selected row: only a failed one.
  Select(2);
  EXPECT_FALSE(Enabled(Part::kRetry));
  Select(3);
  EXPECT_TRUE(Enabled(Part::kRetry));
  Click(Part::kRetry);
  ASSERT_EQ(events_.retries.size(), 1u);
  EXPECT_EQ(events_.retries[0], 3u);
  // Once the row is on its way again, retry goes grey.
  window_->ChangeRows(3, {Row("歌 3", 3, 2997, ArchiveRowStatus::kResolving)});
  EXPECT_FALSE(Enabled(Part::kRetry));

  window_->ClearRows();
  EXPECT_EQ(ListView_GetItemCount(Table()), 0);
  EXPECT_FALSE(Enabled(Part::kRetry));
}

// The table drawn into a bitmap as the list view draws itself on the screen, with the window's
// custom draw.
class TablePicture {
 public:
  explicit TablePicture(HWND table) {
    RECT client;
    GetClientRect(table, &client);
    width_ = client.right;
    height_ = client.bottom;
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, width_, height_);
    old_ = SelectObject(dc_, bitmap_);
    FillRect(dc_, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SendMessageW(table, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT | PRF_ERASEBKGND);
  }
  ~TablePicture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
  }
  TablePicture(const TablePicture&) = delete;
  TablePicture& operator=(const TablePicture&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  int width_ = 0;
  int height_ = 0;
  HDC screen_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(Win32ArchiveWindowTest, TheStatusCellOfADownloadShowsABarFilledAsFarAsItGot) {
  struct Case {
    const char* name;
    ArchiveRow row;
    double filled;  // the part of the cell in the highlight colour; negative: no bar at all
  };
  const auto downloading = [](std::string title, std::optional<std::uint64_t> size,
                              std::uint64_t received) {
    ArchiveRow row = Row(std::move(title), 0, 0, ArchiveRowStatus::kDownloading);
    row.size = size;
    row.received = received;
    return row;
  };
  ArchiveRow saved = Row("e", 0, 0, ArchiveRowStatus::kSaved);
  saved.size = 10;
  saved.received = 10;
  const Case cases[] = {
      {"a quarter", downloading("a", 1000, 250), 0.25},
      {"three quarters", downloading("b", 4000, 3000), 0.75},
      {"size not known", downloading("c", std::nullopt, 999), 0.0},
      {"queued", Row("d", 0, 0), -1},
      {"saved", saved, -1},
  };
  std::vector<ArchiveRow> rows;
  for (const Case& c : cases) rows.push_back(c.row);
  window_->AddRows(rows);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF base = GetSysColor(COLOR_WINDOW);
  const TablePicture picture(Table());
  for (int line = 0; line < static_cast<int>(std::size(cases)); ++line) {
    const Case& c = cases[line];
    SCOPED_TRACE(c.name);
    RECT cell{};
    ASSERT_TRUE(ListView_GetSubItemRect(Table(), line, Win32ArchiveWindow::kStatusColumn,
                                        LVIR_BOUNDS, &cell));
    // Along the bar's top line inside its frame, clear of the centred words.
    const int y = cell.top + 3;
    const int left = cell.left + 3;
    const int span = cell.right - 3 - left;
    int highlighted = 0;
    int blank = 0;
    for (int x = left; x < left + span; ++x) {
      const COLORREF colour = picture.At(x, y);
      highlighted += colour == highlight ? 1 : 0;
      blank += colour == base ? 1 : 0;
    }
    if (c.filled < 0) {
      EXPECT_EQ(highlighted, 0);
      continue;
    }
    EXPECT_NEAR(static_cast<double>(highlighted) / span, c.filled, 0.05);
    EXPECT_NEAR(static_cast<double>(blank) / span, 1.0 - c.filled, 0.05);
    // The frame in the shadow colour.
    EXPECT_EQ(picture.At(cell.left + 2, (cell.top + cell.bottom) / 2),
              GetSysColor(COLOR_BTNSHADOW));
  }
}

TEST_F(Win32ArchiveWindowTest, ScreenReadersReadTheNamesOfTheQtWindowsControls) {
  // Names annotated on a control are kept by Windows; Wine keeps none and derives every name from
  // the control's text or the label before it, so there only those names can be read.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, window_->Window(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  const bool annotated = SetAccessibleName(probe, L"probe");
  DestroyWindow(probe);
  const struct {
    Part part;
    const char* name;  // as the Qt window's control has it
    bool derived;      // what Windows derives from the text or label says it already
  } controls[] = {
      {Part::kHeading, "Singroveuid：13000", true},
      {Part::kFolder, "保存的文件夹", false},
      {Part::kChooseFolder, "选择文件夹", false},
      {Part::kOpenFolder, "打开文件夹", true},
      {Part::kJobs, "同时下载数", false},
      {Part::kTags, "写入标签", false},
      {Part::kFilter, "按歌名筛选", false},
      {Part::kTable, "作品", false},
      {Part::kOverallBar, "总进度", false},
      {Part::kOverallText, "进度", false},
      {Part::kStart, "开始", true},
      {Part::kPause, "暂停", true},
      {Part::kResume, "继续", true},
      {Part::kStop, "停止", true},
      {Part::kRetry, "重试所选", true},
      {Part::kSummary, "结果", false},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name);
    if (annotated || control.derived) {
      EXPECT_EQ(AccessibleNameOf(Control(control.part)), Wide(control.name));
    }
  }
  if (!annotated) GTEST_SKIP() << "no annotated names here: only the derived ones were read";
}

TEST_F(Win32ArchiveWindowTest, TheTableSortsByAColumnAndFiltersByTitleKeepingRowsApart) {
  window_->AddRows({Row("Blue", 5, 10), Row("apple", 1, 30), Row("小歌", 9, 20),
                    Row("blueberry", 3, 40, ArchiveRowStatus::kFailed)});
  const auto click = [&](int column) { test::ClickColumnHeader(Table(), column); };
  click(Win32ArchiveWindow::kPlaysColumn);
  EXPECT_EQ(Column(2), (std::vector<std::wstring>{L"10", L"20", L"30", L"40"}));
  click(Win32ArchiveWindow::kPlaysColumn);
  EXPECT_EQ(Column(2), (std::vector<std::wstring>{L"40", L"30", L"20", L"10"}));
  click(Win32ArchiveWindow::kCommentsColumn);
  EXPECT_EQ(Column(1), (std::vector<std::wstring>{L"1", L"3", L"5", L"9"}));

  // The filter holds the lines whose title has the text, letter case aside.
  SetWindowTextW(Control(Part::kFilter), L"BLUE");
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"blueberry", L"Blue"}));
  // A sorted line that changes moves to its place; a retry names the row as it was added.
  window_->ChangeRows(0, {Row("Blue", 0, 10)});
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"Blue", L"blueberry"}));
  Select(1);
  EXPECT_TRUE(Enabled(Part::kRetry));
  Click(Part::kRetry);
  ASSERT_EQ(events_.retries.size(), 1u);
  EXPECT_EQ(events_.retries[0], 3u);
  // The selection stays with its row when the lines move.
  window_->ChangeRows(0, {Row("Blue", 7, 10)});
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"blueberry", L"Blue"}));
  EXPECT_EQ(ListView_GetNextItem(Table(), -1, LVNI_SELECTED), 0);

  SetWindowTextW(Control(Part::kFilter), Wide("小").c_str());
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{Wide("小歌")}));
  SetWindowTextW(Control(Part::kFilter), L"");
  EXPECT_EQ(ListView_GetItemCount(Table()), 4);
}

TEST_F(Win32ArchiveWindowTest, TheFolderIsChosenInTheSystemsFolderDialog) {
  const std::wstring kFolderTitle = Wide("选择保存的文件夹");
  const std::filesystem::path chosen = std::filesystem::temp_directory_path() /
                                       (L"singrove-歌-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(chosen);
  const std::wstring before = TextOf(Control(Part::kFolder));
  {
    FolderDialogAnswerer cancel(kFolderTitle, L"");
    Click(Part::kChooseFolder);
    EXPECT_TRUE(cancel.seen);
  }
  EXPECT_EQ(TextOf(Control(Part::kFolder)), before);
  {
    FolderDialogAnswerer choose(kFolderTitle, chosen.wstring());
    Click(Part::kChooseFolder);
    EXPECT_TRUE(choose.seen);
  }
  EXPECT_EQ(TextOf(Control(Part::kFolder)), chosen.wstring());
  std::filesystem::remove_all(chosen);
}

TEST_F(Win32ArchiveWindowTest, AsksAndClosingAsksTheProgramFirst) {
  {
    const QuestionAnswerer yes(Wide("全部保存 - 13000"), IDYES);
    EXPECT_TRUE(window_->Ask("要停止吗？"));
  }
  {
    QuestionAnswerer no(Wide("全部保存 - 13000"), IDNO);
    EXPECT_FALSE(window_->Ask("要停止吗？"));
  }

  // The program says no: the window stays.
  HWND window = window_->Window();
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(events_.closeRequests, 1);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(events_.closed, 0);

  // The program says yes: the window goes, and the program hears of it once.
  events_.allowClose = true;
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(events_.closeRequests, 2);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(events_.closed, 1);
  EXPECT_TRUE(toolkit_.ArchiveWindows().empty());
  const int ticks = events_.ticks;
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(events_.ticks, ticks);
}

TEST_F(Win32ArchiveWindowTest, OnceTheMainWindowIsClosedClosingDoesNotAsk) {
  HWND window = window_->Window();
  ShowWindow(toolkit_.MainWindow(), SW_HIDE);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(events_.closeRequests, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(events_.closed, 1);
}

TEST_F(Win32ArchiveWindowTest, CloseEndsTheWindowWithoutAskingAndAToolkitEndsItsWindows) {
  HWND window = window_->Window();
  window_->Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(events_.closeRequests, 0);
  EXPECT_EQ(events_.closed, 1);

  RecordedEvents second;
  {
    Win32Toolkit toolkit;
    toolkit.LoadWindow({.width = 100, .height = 100, .caption = "other"});
    ASSERT_NE(toolkit.OpenArchiveWindow("10037", kJobs, &second), nullptr);
  }
  EXPECT_EQ(second.closed, 1);
  EXPECT_EQ(second.closeRequests, 0);
}

}  // namespace
}  // namespace singrove
