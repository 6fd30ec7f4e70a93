// The main window on the system's own controls, driven as a person would drive it: every
// control's kind, text, place and size; typing into the user id box; a listing of the demo user
// 10037; and the save of a row through the save dialog and the message box. Runs under Wine with
// a display, against the demo service named in SINGROVE_TEST_SERVICE_HOST.

#include <gtest/gtest.h>
#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Globals.h"
#include "app/MainWindow.h"
#include "app/Service.h"
#include "fetch/FetchWithRequestObject.h"
#include "platform/codepage/Cp936.h"
#include "platform/events/EventHook.h"
#include "platform/toolkit/win32/AccessibleName.h"
#include "platform/toolkit/win32/Win32Toolkit.h"
#include "tests/windows/Win32Controls.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

using test::ClassOf;
using test::PlaceOf;
using test::TextOf;
using test::Wide;

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* host = std::getenv("SINGROVE_TEST_SERVICE_HOST");
    ASSERT_NE(host, nullptr) << "run under tests/windows/run-on-demo";
    host_ = host;
    SetServiceHostForTests(host_);
    UseToolkit(&toolkit_);
    gTitles.clear();
    gShareUrls.clear();
    gCommentCounts.clear();
    gPlayCounts.clear();
    toolkit_.LoadWindow(MainWindowDescription());
    ASSERT_NE(toolkit_.MainWindow(), nullptr);
  }
  void TearDown() override {
    UseToolkit(nullptr);
    SetServiceHostForTests("");
  }

  HWND Control(std::string_view name) { return toolkit_.ControlWindow(name); }

  std::string host_;
  Win32Toolkit toolkit_;
};

TEST_F(Win32Window, EveryControlHasItsKindTextPlaceAndSize) {
  HWND window = toolkit_.MainWindow();
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 387);
  EXPECT_EQ(client.bottom - client.top, 428);
  EXPECT_EQ(TextOf(window), Wide("Singrove小工具"));

  struct Expected {
    const char* name;
    const wchar_t* className;
    int x, y, width, height;
    const char* text;
  };
  // Places in the client area: a group box's own place plus the control's place inside it.
  const Expected controls[] = {
      {"分组框1", L"Button", 8, 8, 365, 325, "批量"},
      {"透明标签4", L"Static", 22, 26, 65, 20, "Singroveuid："},
      {"编辑框2", L"Edit", 94, 27, 112, 20, ""},
      {"查询", L"Button", 214, 26, 48, 20, "查询"},
      {"透明标签1", L"Static", 273, 26, 85, 20, "选择后右击下载"},
      {"高级表格1", L"SysListView32", 22, 53, 336, 268, ""},
      {"分组框2", L"Button", 8, 342, 365, 50, "单独"},
      {"编辑框1", L"Edit", 16, 362, 264, 20, ""},
      {"解析并下载", L"Button", 288, 362, 75, 20, "解析并下载"},
      {"全部保存…", L"Button", 283, 400, 90, 20, "全部保存…"},
      {"关注…", L"Button", 187, 400, 90, 20, "关注…"},
  };
  for (const Expected& expected : controls) {
    SCOPED_TRACE(expected.name);
    HWND control = Control(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), expected.className), 0) << ClassOf(control).size();
    const RECT place = PlaceOf(control, window);
    EXPECT_EQ(place.left, expected.x);
    EXPECT_EQ(place.top, expected.y);
    EXPECT_EQ(place.right - place.left, expected.width);
    EXPECT_EQ(place.bottom - place.top, expected.height);
    if (std::string_view(expected.name) != "高级表格1") {
      EXPECT_EQ(TextOf(control), Wide(expected.text));
    }
  }
  const auto style = [&](std::string_view name) {
    return GetWindowLongW(Control(name), GWL_STYLE);
  };
  EXPECT_EQ(style("分组框1") & BS_TYPEMASK, BS_GROUPBOX);
  EXPECT_EQ(style("分组框2") & BS_TYPEMASK, BS_GROUPBOX);
  EXPECT_NE(style("编辑框2") & ES_CENTER, 0);
  EXPECT_EQ(style("编辑框1") & ES_CENTER, 0);
  EXPECT_EQ(SendMessageW(Control("编辑框1"), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);

  HWND grid = Control("高级表格1");
  EXPECT_EQ(style("高级表格1") & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_NE(style("高级表格1") & LVS_SINGLESEL, 0);
  EXPECT_NE(GetWindowLongW(grid, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);  // sunken
  const auto extended = ListView_GetExtendedListViewStyle(grid);
  EXPECT_NE(extended & LVS_EX_FULLROWSELECT, 0u);
  EXPECT_NE(extended & LVS_EX_GRIDLINES, 0u);
  EXPECT_EQ(ListView_GetItemCount(grid), 0);  // only the header row
  const char* headers[] = {"歌名", "地址", "留言", " 收听"};
  const int widths[] = {201, 0, 56, 56};
  for (int column = 0; column < 4; ++column) {
    const std::optional<std::wstring> header = test::ColumnHeaderOf(grid, column);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, Wide(headers[column]));
    EXPECT_EQ(ListView_GetColumnWidth(grid, column), widths[column]);
  }
  EXPECT_EQ(toolkit_.GridCurrentRow(), -1);
}

TEST_F(Win32Window, ScreenReadersReadTheNamesOfTheQtWindowsControls) {
  // Windows keeps the names annotated on the controls; Wine keeps none and derives every name from
  // the control's text or the label before it, so there only the names so derived can be read.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, toolkit_.MainWindow(),
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  const bool annotated = SetAccessibleName(probe, L"probe");
  DestroyWindow(probe);
  // The names Windows derives already: from a group box's or button's text, or the label before.
  const std::vector<std::string> derived = {"批量", "Singroveuid：", "查询", "单独", "解析并下载"};
  for (const ControlDescription& control : MainWindowDescription().controls) {
    if (control.accessibleName.empty()) continue;
    SCOPED_TRACE(control.accessibleName);
    HWND window = Control(control.name);
    ASSERT_NE(window, nullptr);
    if (annotated || std::count(derived.begin(), derived.end(), control.accessibleName) > 0) {
      EXPECT_EQ(AccessibleNameOf(window), Wide(control.accessibleName));
    }
  }
  if (!annotated) GTEST_SKIP() << "no annotated names here: only the derived ones were read";
}

// The room a control leaves for its text: a push button's face inside its edge and focus
// rectangle, a label's whole width, a group box's caption half the box.
int TextRoomOf(HWND control) {
  RECT inside;
  GetClientRect(control, &inside);
  const int width = inside.right - inside.left;
  if (_wcsicmp(ClassOf(control).c_str(), L"Static") == 0) return width;
  if ((GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) return width / 2;
  return width - 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
}

// The width of the control's text in the control's own font.
int TextWidthOf(HWND control) {
  const std::wstring text = TextOf(control);
  HDC context = GetDC(control);
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  return size.cx;
}

// The described label "Singroveuid：" is narrower than its text in the interface font; the
// buttons, the strip's two added ones among them, show theirs whole.
TEST_F(Win32Window, EveryButtonAndCaptionShowsItsWholeText) {
  for (const char* name :
       {"分组框1", "查询", "透明标签1", "分组框2", "解析并下载", "全部保存…", "关注…"}) {
    SCOPED_TRACE(name);
    HWND control = Control(name);
    ASSERT_NE(control, nullptr);
    EXPECT_GT(TextWidthOf(control), 0);
    EXPECT_LE(TextWidthOf(control), TextRoomOf(control));
  }
}

TEST_F(Win32Window, TheUserIdBoxRefusesTypedCharactersButDigitsAndMinus) {
  HWND box = Control("编辑框2");
  for (const wchar_t typed : std::wstring(L"abc12-3 ，x")) SendMessageW(box, WM_CHAR, typed, 1);
  EXPECT_EQ(TextOf(box), L"12-3");
  // Editing keys pass: a backspace removes the last digit.
  SendMessageW(box, WM_CHAR, VK_BACK, 1);
  EXPECT_EQ(TextOf(box), L"12-");
  // Pasted text is not filtered.
  SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"abc"));
  EXPECT_EQ(TextOf(box), L"12-abc");
  // The other box takes anything.
  HWND address = Control("编辑框1");
  for (const wchar_t typed : std::wstring(L"a:/?")) SendMessageW(address, WM_CHAR, typed, 1);
  EXPECT_EQ(TextOf(address), L"a:/?");
}

// Answers the two modal windows a save shows, from a thread of its own: the save dialog gets
// the path, the message box is read and closed.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::wstring path)
      : path_(std::move(path)), thread_([this] { Answer(); }) {}
  ~DialogAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::wstring proposedName;
  std::wstring message;
  std::wstring messageTitle;

 private:
  static HWND WaitForDialog(const std::atomic<bool>& stop, const wchar_t* title) {
    while (!stop) {
      HWND dialog = FindWindowW(L"#32770", title);
      if (dialog != nullptr && IsWindowVisible(dialog)) return dialog;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  // The box that holds the file name: the edit of combo box cmb13, or edit edt1.
  static HWND FileNameBox(HWND dialog) {
    HWND box = GetDlgItem(dialog, 0x47C);
    if (box == nullptr) return GetDlgItem(dialog, 0x480);
    HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr);
    return edit != nullptr ? edit : box;
  }

  void Answer() {
    HWND save = WaitForDialog(stop_, nullptr);
    if (save == nullptr) return;
    // The dialog fills in the proposed name once it has set itself up.
    HWND name = nullptr;
    for (int tries = 0; tries < 200 && !stop_; ++tries) {
      name = FileNameBox(save);
      if (name != nullptr && !TextOf(name).empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (name == nullptr) return;
    proposedName = TextOf(name);
    SetWindowTextW(name, path_.c_str());
    SendMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(save, IDOK)));
    static const std::wstring kTitle = Wide("信息：");
    HWND box = WaitForDialog(stop_, kTitle.c_str());
    if (box == nullptr) return;
    messageTitle = TextOf(box);
    HWND text = GetDlgItem(box, 0xFFFF);
    message = text != nullptr ? TextOf(text) : std::wstring();
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }

  std::wstring path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The window's own text, read without a message to its thread (which may be busy in a flow).
std::wstring OwnTextOf(HWND window) {
  wchar_t text[1024] = {};
  InternalGetWindowText(window, text, 1024);
  return text;
}

// Records the captions a window shows while its own thread runs a flow, read from the window's
// own text by a thread of its own, so that a caption counts only if it was there while the flow
// went on (a caption set and replaced in one moment is not seen).
class CaptionWatcher {
 public:
  explicit CaptionWatcher(HWND window) : window_(window), thread_([this] { Watch(); }) {}
  ~CaptionWatcher() { Stop(); }
  // Ends the watch and gives the captions seen, each once for as long as it stayed.
  std::vector<std::wstring> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void Watch() {
    for (;;) {
      const std::wstring text = OwnTextOf(window_);
      if (seen_.empty() || seen_.back() != text) seen_.push_back(text);
      if (stop_) return;
      Sleep(1);
    }
  }

  HWND window_;
  std::atomic<bool> stop_{false};
  std::vector<std::wstring> seen_;
  std::thread thread_;
};

// A delay shows what was set before it while it waits, not once it is over. Only a stop ends this
// delay: a thread of its own reads the caption and requests the stop once it has seen the new one,
// or once it gave up (a caption shown at the delay's end would show only then). Nothing is left
// queued or unpainted before, so that no event wakes the delay early.
TEST_F(Win32Window, ADelayShowsTheCaptionSetBeforeItWhileItWaits) {
  HWND window = toolkit_.MainWindow();
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const std::string caption = "载入完成，共载入歌曲 15 首";
  std::atomic<bool> seen{false};
  std::thread reader([&] {
    for (int turn = 0; turn < 3000 && !seen; ++turn) {
      if (OwnTextOf(window) == Wide(caption)) {
        seen = true;
      } else {
        Sleep(1);
      }
    }
    RequestStop();
    PostMessageW(window, WM_NULL, 0, 0);  // wakes the delay to see the stop
  });
  toolkit_.SetCaption(Gbk(caption));
  toolkit_.DelayWithEvents(std::numeric_limits<int>::max());
  reader.join();
  ClearStopRequest();
  EXPECT_TRUE(seen) << "the caption did not show while the delay waited";
}

// Each caption a listing shows before a delay is on screen during that delay: the completion
// caption is held before the profile title, not set and replaced at once.
TEST_F(Win32Window, AListingShowsEachCaptionDuringTheDelayAfterIt) {
  SetWindowTextW(Control("编辑框2"), L"10037");
  CaptionWatcher watcher(toolkit_.MainWindow());
  SendMessageW(Control("查询"), BM_CLICK, 0, 0);  // the listing runs to its end in the click
  const std::vector<std::wstring> captions = watcher.Stop();

  ASSERT_FALSE(gProfileTitle.empty());
  std::wstring shown;
  for (const std::wstring& caption : captions) shown += L"\n  " + caption;
  const std::wstring loading = Wide("正在载入歌曲目录，请等待...");
  const auto loadingAt = std::find(captions.begin(), captions.end(), loading);
  EXPECT_NE(loadingAt, captions.end()) << "the captions seen:" << shown;
  ASSERT_GE(captions.end() - loadingAt, 3) << "the captions seen:" << shown;
  EXPECT_EQ(captions.end()[-2], Wide("载入完成，共载入歌曲 37 首"))
      << "the captions seen:" << shown;
  EXPECT_EQ(captions.back(), Wide(GbkToUtf8(gProfileTitle)));
}

TEST_F(Win32Window, ListsTheDemoUserAndSavesTheRowPressedWithTheRightButton) {
  SetWindowTextW(Control("编辑框2"), L"10037");
  SendMessageW(Control("查询"), BM_CLICK, 0, 0);  // the listing runs to its end in the click

  HWND grid = Control("高级表格1");
  ASSERT_EQ(ListView_GetItemCount(grid), 37);
  // The caption ends as the profile page's title.
  ASSERT_FALSE(gProfileTitle.empty());
  EXPECT_EQ(TextOf(toolkit_.MainWindow()), Wide(GbkToUtf8(gProfileTitle)));
  EXPECT_EQ(GbkToUtf8(toolkit_.GridCellText(1, 0)), "晚风");
  EXPECT_EQ(GbkToUtf8(toolkit_.GridCellText(1, 1)), "http://" + host_ + "/play?s=u10037w0001");
  EXPECT_EQ(GbkToUtf8(toolkit_.GridCellText(37, 1)), "http://" + host_ + "/play?s=u10037w0037");

  // A left press selects the first row (after its handler resolved the row selected before, none),
  // then a right press on it runs the save.
  RECT row;
  ListView_GetItemRect(grid, 0, &row, LVIR_BOUNDS);
  const LPARAM point = MAKELPARAM(row.left + 20, (row.top + row.bottom) / 2);
  SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(grid, WM_LBUTTONUP, 0, point);
  EXPECT_EQ(toolkit_.GridCurrentRow(), 1);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("singrove-window-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / L"歌.m4a";
  std::wstring proposed, message, title;
  {
    DialogAnswerer answerer(target.wstring());
    SendMessageW(grid, WM_RBUTTONDOWN, MK_RBUTTON, point);
    SendMessageW(grid, WM_RBUTTONUP, 0, point);
    proposed = answerer.proposedName;
    message = answerer.message;
    title = answerer.messageTitle;
  }
  EXPECT_EQ(toolkit_.GridCurrentRow(), 1);
  EXPECT_EQ(proposed, Wide("晚风 .m4a"));
  EXPECT_EQ(title, Wide("信息："));
  EXPECT_EQ(message, Wide("保存成功"));

  // The file holds the audio exactly as the service sends it.
  const Bytes expected = FetchWithRequestObject("http://" + host_ + "/audio/u10037w0001.m4a");
  std::ifstream saved(target, std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(written, expected);
  saved.close();
  std::filesystem::remove_all(folder);
}

// The child of window of the given class and text.
HWND ChildOf(HWND window, const wchar_t* className, std::string_view text) {
  return FindWindowExW(window, nullptr, className, Wide(text).c_str());
}

// Hands the window its messages until done() holds or the test's own limit ends it.
template <typename Done>
bool PumpUntil(Done done) {
  for (int turn = 0; turn < 30000 && !done(); ++turn) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
  return done();
}

TEST_F(Win32Window, TheArchiveButtonOpensAnArchiveWindowThatSavesEveryRecording) {
  SetWindowTextW(Control("编辑框2"), L"10037");
  SendMessageW(Control(kArchiveButton), BM_CLICK, 0, 0);
  HWND archive = FindWindowW(L"SingroveArchiveWindow", nullptr);
  ASSERT_NE(archive, nullptr) << "全部保存… opened no archive window";
  EXPECT_EQ(TextOf(archive), Wide("全部保存 - 10037"));

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("singrove-archive-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(folder);
  SetWindowTextW(FindWindowExW(archive, nullptr, L"Edit", nullptr), folder.wstring().c_str());
  SendMessageW(ChildOf(archive, L"Button", "开始"), BM_CLICK, 0, 0);

  HWND summary = nullptr;
  for (HWND child = FindWindowExW(archive, nullptr, L"Static", nullptr); child != nullptr;
       child = FindWindowExW(archive, child, L"Static", nullptr))
    summary = child;  // the summary line is the last label
  ASSERT_NE(summary, nullptr);
  const bool ended = PumpUntil([&] { return TextOf(summary).starts_with(Wide("完成")); });
  ASSERT_TRUE(ended) << "the archive has not ended";
  EXPECT_EQ(TextOf(summary), Wide("完成：已保存 37 首，已存在 0 首，失败 0 首"));

  std::size_t saved = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == L".m4a") ++saved;
  EXPECT_EQ(saved, 37u);
  EXPECT_TRUE(std::filesystem::exists(folder / "singrove-archive.jsonl"));

  SendMessageW(archive, WM_CLOSE, 0, 0);  // the run ended: it closes without asking
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(archive); }));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace singrove
