/*
 * Builds and runs the follow window on the system's controls. Create makes the frame, the virtual
 * list view, the buttons, the schedule controls and the summary line, then shows the window idle
 * with an empty schedule. The program's rows are kept in rows_, and lines_ maps each shown line to
 * a row index; ShowLines rebuilds that map after every SetRows and SortBy, and after a ChangeRow
 * while a sort is on. The list view asks for each cell's text, which FillCell reads through
 * lines_. Selection is tracked by uid, so singers stay selected when their lines move, and
 * UpdateButtons derives the enabled controls from the phase, the selection and whether any rows
 * exist.
 */
#include "platform/toolkit/win32/Win32FollowWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/win32/AccessibleName.h"
#include "platform/toolkit/win32/FlatProgressBar.h"
#include "platform/toolkit/win32/FolderDialog.h"
#include "platform/toolkit/win32/ReportList.h"
#include "platform/toolkit/win32/TextDialog.h"
#include "platform/toolkit/win32/Win32Text.h"
#include "platform/toolkit/win32/WindowClass.h"

namespace singrove {
namespace {

using win32::Utf8Text;
using win32::WideText;
using win32::WindowTextOf;

// Registered in Open and used by MakeFrame when the window is created.
constexpr wchar_t kWindowClass[] = L"SingroveFollowWindow";

// The client area's size, in pixels.
constexpr int kWidth = 760;
constexpr int kHeight = 420;

// The summary line's accessible name; its text is what the last action did.
constexpr char kSummaryName[] = "结果";

// How one column looks: its header, its width in pixels, and the flag given to AddReportColumn for
// the uid and recordings columns.
struct ColumnLook {
  const char* header;
  int width;  // 0: what the others leave
  bool number;
};
// Listed in Column order, because MakeTable uses the index as the column's index. The folder
// column's width of 0 gives it 160 pixels at first, and Layout then stretches it.
constexpr ColumnLook kColumns[] = {
    {kFollowWords.nameColumn, 110, false},     {kFollowWords.uidColumn, 90, true},
    {kFollowWords.folderColumn, 0, false},     {kFollowWords.recordingsColumn, 56, true},
    {kFollowWords.lastSyncColumn, 200, false}, {kFollowWords.stateColumn, 130, false},
};
// Each Column needs a look, or MakeTable's loop up to kColumnCount would read past the end of this
// array.
static_assert(std::size(kColumns) == Win32FollowWindow::kColumnCount);

// Orders uids as numbers: the shorter one first, then digit by digit.
bool UidBefore(const std::string& a, const std::string& b) {
  // A plain string comparison would put "100" before "99". Here the length decides first, so "99"
  // sorts first, and equal lengths compare character by character, so "105" comes before "120".
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// How far a row is in the sync that runs, for sorting by the state column.
int StateOrder(const FollowRow& row) {
  // In ascending order the rows being synced come first, then those waiting, skipped, synced and
  // idle.
  switch (row.state) {
    case FollowRowState::kSyncing:
      return 0;
    case FollowRowState::kWaiting:
      return 1;
    case FollowRowState::kSkipped:
      return 2;
    case FollowRowState::kSynced:
      return 3;
    case FollowRowState::kIdle:
      return 4;
  }
  // A value that none of the cases names ranks with the idle rows.
  return 4;
}

// A strict ordering for one column, used by the stable sort in ShowLines. An unknown column makes
// every pair equal, so the rows keep their order.
bool RowBefore(const FollowRow& a, const FollowRow& b, int column) {
  switch (column) {
    case Win32FollowWindow::kNameColumn:
      return a.name < b.name;
    case Win32FollowWindow::kUidColumn:
      return UidBefore(a.uid, b.uid);
    case Win32FollowWindow::kFolderColumn:
      return a.folder < b.folder;
    case Win32FollowWindow::kRecordingsColumn:
      return a.recordings < b.recordings;
    case Win32FollowWindow::kLastSyncColumn:
      return a.last.when < b.last.when;
    case Win32FollowWindow::kStateColumn:
      if (StateOrder(a) != StateOrder(b)) return StateOrder(a) < StateOrder(b);
      // Within one state, the row that has got further sorts first.
      return FollowProgress(a) > FollowProgress(b);
    default:
      return false;
  }
}

// The text FillCell hands to the list view for one cell; an unknown column gets an empty cell.
std::string CellText(const FollowRow& row, int column) {
  switch (column) {
    case Win32FollowWindow::kNameColumn:
      return row.name;
    case Win32FollowWindow::kUidColumn:
      return row.uid;
    case Win32FollowWindow::kFolderColumn:
      return row.folder;
    case Win32FollowWindow::kRecordingsColumn:
      return std::to_string(row.recordings);
    case Win32FollowWindow::kLastSyncColumn:
      return FollowLastSyncText(row.last);
    case Win32FollowWindow::kStateColumn:
      // DrawTable writes the same text on the progress bar, so the bar and the plain cell say the
      // same thing.
      return FollowStateText(row);
    default:
      return {};
  }
}

// The fill of the bar in the state cell of the singer being synced.
constexpr COLORREF kSyncBarColour = RGB(6, 176, 37);

}  // namespace

// The class is registered with the list view and date-time controls before any window is made.
// When Create fails, the object is deleted here and the caller gets null.
Win32FollowWindow* Win32FollowWindow::Open(FollowWindowEvents* events, HWND mainWindow, HFONT font,
                                           std::function<void(Win32FollowWindow*)> onGone) {
  RegisterProgramWindowClass(kWindowClass,
                             ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES);
  // Made on the heap because the window deletes itself once it is destroyed.
  auto* window = new Win32FollowWindow(events, mainWindow, font, std::move(onGone));
  if (!window->Create()) {
    delete window;
    return nullptr;
  }
  return window;
}

Win32FollowWindow::Win32FollowWindow(FollowWindowEvents* events, HWND mainWindow, HFONT font,
                                     std::function<void(Win32FollowWindow*)> onGone)
    : TopLevelWindowOf(events, mainWindow, font, POINT{620, 300}, std::move(onGone)) {}

Win32FollowWindow::~Win32FollowWindow() = default;

// The frame comes first because every control is its child. NameControls runs after every control
// exists, since it looks them up by id. The schedule and phase are set before ShowFrame, so the
// window first appears in a consistent state.
bool Win32FollowWindow::Create() {
  if (!MakeFrame(kWindowClass, WideText(kFollowWords.title), kWidth, kHeight)) return false;

  constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
  // Controls are made in Part order, so the table comes first and the buttons follow it in the Tab
  // order.
  MakeTable();
  MakeControl(kAdd, L"BUTTON", WideText(kFollowWords.add), kButton);
  MakeControl(kUnfollow, L"BUTTON", WideText(kFollowWords.unfollow), kButton);
  MakeControl(kSync, L"BUTTON", WideText(kFollowWords.sync), kButton);
  MakeControl(kStop, L"BUTTON", WideText(kFollowWords.stop), kButton);
  MakeControl(kOpenFolder, L"BUTTON", WideText(kFollowWords.openFolder), kButton);
  MakeControl(kOpenPage, L"BUTTON", WideText(kFollowWords.openPage), kButton);
  MakeControl(kDaily, L"BUTTON", WideText(kFollowWords.daily), WS_TABSTOP | BS_AUTOCHECKBOX);
  MakeControl(kTimeLabel, L"STATIC", WideText(kFollowWords.time),
              SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE);
  MakeTime();
  MakeControl(kScheduleLine, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE);
  MakeControl(kSummary, L"STATIC", L"", SS_LEFT | SS_NOPREFIX);
  NameControls();

  // An empty schedule puts the check box, the time and the schedule line in a known state. The
  // quiet_ flag keeps this from reaching the program.
  SetSchedule({});
  SetPhase(FollowPhase::kIdle);
  ShowFrame();
  return true;
}

void Win32FollowWindow::NameControls() {
  // Where the name derived from the text or the label before is not the control's name.
  std::string add = kFollowWords.add;
  // Drops the trailing "…" from the add button's text, so the screen-reader name has no ellipsis.
  // The text must end with "…", because the size removed is that character's UTF-8 byte count.
  add.resize(add.size() - std::string_view("…").size());
  // Only the controls whose own text, or the label before them, does not give the right name are
  // listed here.
  const std::pair<Part, std::string> names[] = {
      {kAdd, add},
      {kTime, kFollowWords.time},
      {kScheduleLine, kFollowWords.scheduleLine},
      {kSummary, kSummaryName},
  };
  for (const auto& [part, name] : names) {
    SetAccessibleName(GetDlgItem(window_, part), WideText(name));
  }
}

void Win32FollowWindow::MakeTable() {
  // Its window text is its name for screen readers; the rows stay here and the view asks for the
  // lines it draws.
  HWND table =
      MakeControl(kTable, WC_LISTVIEWW, WideText(kFollowWords.table),
                  WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE);
  // Without the table no columns are added, and the later lookups of kTable return null.
  if (table == nullptr) return;
  ListView_SetExtendedListViewStyle(table,
                                    LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  for (int index = 0; index < kColumnCount; ++index) {
    const ColumnLook& look = kColumns[index];
    // Columns with a width of 0 start at 160 pixels until Layout's StretchColumn resizes them.
    AddReportColumn(table, index, WideText(look.header), look.width > 0 ? look.width : 160,
                    look.number);
  }
}

void Win32FollowWindow::MakeTime() {
  HWND time =
      MakeControl(kTime, DATETIMEPICK_CLASSW, L"", WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN);
  // The quotes make the colon literal, so the picker shows 24-hour hours and minutes and no date.
  SendMessageW(time, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH':'mm"));
}

// The controls stack downwards. Below the table there are two rows of buttons and controls, the
// summary, a gap and the bottom margin, and the table takes what is left. It is never shorter than
// 60 pixels, so in a small window the lower controls overlap the table instead of the table
// disappearing.
void Win32FollowWindow::Layout(int width, int height) {
  const int inner = width - 2 * kMargin;
  const int summaryHeight = 36;
  const int below = 2 * (kLineHeight + kGap) + summaryHeight + kGap + kMargin;
  const int tableHeight = std::max(height - kMargin - below, 60);
  int y = kMargin;
  Place(kTable, kMargin, y, inner, tableHeight);
  y += tableHeight + kGap;

  const int buttonWidth = 84;
  int x = kMargin;
  // Add, unfollow, sync and stop run from the left, each 84 pixels wide with a gap between them.
  for (Part button : {kAdd, kUnfollow, kSync, kStop}) {
    Place(button, x, y, buttonWidth, kLineHeight);
    x += buttonWidth + kGap;
  }
  // The open buttons line up with the right edge: open page at the margin, and open folder one
  // button and gap to its left.
  Place(kOpenPage, width - kMargin - buttonWidth, y, buttonWidth, kLineHeight);
  Place(kOpenFolder, width - kMargin - 2 * buttonWidth - kGap, y, buttonWidth, kLineHeight);
  y += kLineHeight + kGap;

  const int dailyWidth = 120;
  const int labelWidth = 36;
  const int timeWidth = 72;
  Place(kDaily, kMargin, y, dailyWidth, kLineHeight);
  Place(kTimeLabel, kMargin + dailyWidth, y, labelWidth, kLineHeight);
  Place(kTime, kMargin + dailyWidth + labelWidth + kGap, y, timeWidth, kLineHeight);
  // The schedule line starts after the check box, the label and the time, plus three gaps, and
  // runs to the right margin.
  const int lineLeft = kMargin + dailyWidth + labelWidth + timeWidth + 3 * kGap;
  Place(kScheduleLine, lineLeft, y, width - kMargin - lineLeft, kLineHeight);
  y += kLineHeight + kGap;
  Place(kSummary, kMargin, y, inner, summaryHeight);

  // Gives the folder column whatever width the other columns leave.
  StretchColumn(GetDlgItem(window_, kTable), kFolderColumn, kColumnCount);
  InvalidateRect(window_, nullptr, TRUE);
}

// The selection is read before the rows are replaced, because SelectedUids maps lines through the
// old lines_ and rows_.
void Win32FollowWindow::SetRows(const std::vector<FollowRow>& rows) {
  const std::vector<std::string> selected = SelectedUids();
  rows_ = rows;
  ShowLines(selected);
}

// Matches the row by uid, and ignores a uid that is not held. When a sort is on, the change can
// move the row, so the lines are rebuilt. Without a sort lines_ is the identity, so the row's
// index is its line and only that line is redrawn.
void Win32FollowWindow::ChangeRow(const FollowRow& row) {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [&](const FollowRow& held) { return held.uid == row.uid; });
  if (found == rows_.end()) return;
  *found = row;
  if (sortColumn_ >= 0) {
    ShowLines(SelectedUids());
    return;
  }
  const int line = static_cast<int>(found - rows_.begin());
  ListView_RedrawItems(GetDlgItem(window_, kTable), line, line);
}

void Win32FollowWindow::SetPhase(FollowPhase phase) {
  phase_ = phase;
  UpdateButtons();
}

// quiet_ is set so that any notification these writes raise does not reach the program as a change
// made by the user. ScheduleChanged returns early while it is set.
void Win32FollowWindow::SetSchedule(const FollowScheduleView& schedule) {
  quiet_ = true;
  SendMessageW(GetDlgItem(window_, kDaily), BM_SETCHECK,
               schedule.daily ? BST_CHECKED : BST_UNCHECKED, 0);
  SYSTEMTIME time{};
  // Today's date gives the picker a valid date; only the hour and minute are read back.
  GetLocalTime(&time);
  time.wHour = static_cast<WORD>(schedule.hour);
  time.wMinute = static_cast<WORD>(schedule.minute);
  time.wSecond = 0;
  time.wMilliseconds = 0;
  SendMessageW(GetDlgItem(window_, kTime), DTM_SETSYSTEMTIME, GDT_VALID,
               reinterpret_cast<LPARAM>(&time));
  SetWindowTextW(GetDlgItem(window_, kScheduleLine),
                 WideText(FollowScheduleText(schedule)).c_str());
  quiet_ = false;
}

void Win32FollowWindow::SetSummary(const std::string& summary) {
  SetWindowTextW(GetDlgItem(window_, kSummary), WideText(summary).c_str());
}

bool Win32FollowWindow::Ask(const std::string& question) {
  return AskYesNo(WideText(question));
}

std::optional<std::string> Win32FollowWindow::AskText(const std::string& question,
                                                      const std::string& proposed) {
  // The question dialog takes the window's own caption as its title. Cancelling it gives nullopt.
  const std::optional<std::wstring> typed =
      AskLine(window_, WindowTextOf(window_), WideText(question), WideText(proposed), font_);
  if (!typed) return std::nullopt;
  return Utf8Text(*typed);
}

std::optional<std::string> Win32FollowWindow::ChooseFolder(const std::string& proposed) {
  const std::wstring chosen =
      PickFolder(window_, WideText(proposed), WideText(kFollowWords.chooseFolderTitle));
  // An empty path from the picker counts as cancelling.
  if (chosen.empty()) return std::nullopt;
  return Utf8Text(chosen);
}

void Win32FollowWindow::OpenPath(const std::string& path) {
  OpenWithSystem(WideText(path));
}

void Win32FollowWindow::Raise() {
  BringForward();
}

// Callers must not touch this object after calling Close.
void Win32FollowWindow::Close() {
  DestroyFrame();  // the object is gone once this returns
}

std::string Win32FollowWindow::UidAtLine(int line) const {
  // Gives "" for -1 and for any line past the last one, so callers can test the result for
  // emptiness.
  if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return {};
  return rows_[lines_[static_cast<std::size_t>(line)]].uid;
}

std::vector<std::string> Win32FollowWindow::SelectedUids() const {
  std::vector<std::string> uids;
  HWND table = GetDlgItem(window_, kTable);
  // Walks the selected lines in ascending order, starting after -1, so the uids come in the order
  // shown.
  for (int line = ListView_GetNextItem(table, -1, LVNI_SELECTED); line >= 0;
       line = ListView_GetNextItem(table, line, LVNI_SELECTED)) {
    const std::string uid = UidAtLine(line);
    if (!uid.empty()) uids.push_back(uid);
  }
  return uids;
}

void Win32FollowWindow::ShowLines(const std::vector<std::string>& selected) {
  // Starts from the program's order. The stable sort then keeps that order for rows that tie,
  // including when descending, because swapping the arguments still leaves tied rows unordered.
  lines_.resize(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) lines_[row] = row;
  if (sortColumn_ >= 0) {
    std::stable_sort(lines_.begin(), lines_.end(), [this](std::size_t a, std::size_t b) {
      return ascending_ ? RowBefore(rows_[a], rows_[b], sortColumn_)
                        : RowBefore(rows_[b], rows_[a], sortColumn_);
    });
  }
  HWND table = GetDlgItem(window_, kTable);
  // Clears selection and focus on every line (-1) first, because after the rebuild each line
  // number may stand for another row.
  ListView_SetItemState(table, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // The new count keeps the scroll position, and the FALSE below repaints without erasing.
  ListView_SetItemCountEx(table, static_cast<int>(lines_.size()), LVSICF_NOSCROLL);
  InvalidateRect(table, nullptr, FALSE);
  // Selects again each line whose uid was selected, wherever that row now stands.
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    const std::string& uid = rows_[lines_[line]].uid;
    if (std::find(selected.begin(), selected.end(), uid) != selected.end()) {
      ListView_SetItemState(table, static_cast<int>(line), LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  UpdateButtons();
}

void Win32FollowWindow::SortBy(int column) {
  // A second click on the same column flips the direction, and a new column starts ascending. For
  // example, name, name, uid gives name ascending, then name descending, then uid ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  ShowSortArrow(GetDlgItem(window_, kTable), kColumnCount, column, ascending_);
  ShowLines(SelectedUids());
}

void Win32FollowWindow::UpdateButtons() {
  const FollowControlStates states = FollowControlsIn(phase_);
  // The open buttons depend only on the selection. Sync needs rows but no selection, so OnSync can
  // receive an empty list.
  const bool selected = !SelectedUids().empty();
  Enable(kAdd, states.add);
  Enable(kUnfollow, states.unfollow && selected);
  Enable(kSync, states.sync && !rows_.empty());
  Enable(kStop, states.stop);
  Enable(kOpenFolder, selected);
  Enable(kOpenPage, selected);
  Enable(kDaily, states.schedule);
  Enable(kTime, states.schedule);
}

void Win32FollowWindow::ScheduleChanged() {
  if (quiet_ || events_ == nullptr) return;
  const bool daily = SendMessageW(GetDlgItem(window_, kDaily), BM_GETCHECK, 0, 0) == BST_CHECKED;
  SYSTEMTIME time{};
  SendMessageW(GetDlgItem(window_, kTime), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  // Reports the check box state and the picker's hour and minute together, whichever of the two
  // changed.
  events_->OnScheduleChanged(daily, time.wHour, time.wMinute);
}

void Win32FollowWindow::OpenSelected() {
  const std::vector<std::string> selected = SelectedUids();
  // Opens only the first selected row in the order shown.
  if (!selected.empty() && events_ != nullptr) events_->OnOpenRow(selected.front());
}

void Win32FollowWindow::OnCommand(int id, int code) {
  if (id == IDOK) {
    // Enter in the table, which the dialog navigation turns into the default command.
    if (GetFocus() == GetDlgItem(window_, kTable)) OpenSelected();
    return;
  }
  // Only button clicks are handled; the selection is read once for every case.
  if (code != BN_CLICKED || events_ == nullptr) return;
  const std::vector<std::string> selected = SelectedUids();
  switch (id) {
    case kAdd:
      events_->OnAdd();
      break;
    case kUnfollow:
      if (!selected.empty()) events_->OnUnfollow(selected);
      break;
    case kSync:
      events_->OnSync(selected);
      break;
    case kStop:
      events_->OnStop();
      break;
    case kOpenFolder:
      if (!selected.empty()) events_->OnOpenFolder(selected.front());
      break;
    case kOpenPage:
      if (!selected.empty()) events_->OnOpenPage(selected.front());
      break;
    case kDaily:
      // Ticking or clearing the box is always reported. A change of time is reported only while
      // the box is ticked (see OnNotify).
      ScheduleChanged();
      break;
    default:
      break;
  }
}

void Win32FollowWindow::FillCell(NMLVDISPINFOW* request) const {
  LVITEMW& item = request->item;
  // A request for anything other than text is left alone. A line outside lines_ gets an empty
  // cell.
  if (!AsksForCellText(item)) return;
  const bool shown = item.iItem >= 0 && static_cast<std::size_t>(item.iItem) < lines_.size();
  GiveCellText(item, shown ? WideText(CellText(rows_[lines_[static_cast<std::size_t>(item.iItem)]],
                                               item.iSubItem))
                           : std::wstring());
}

// Asks for each item's drawing, then for a call after the item is drawn. The bar is then painted
// over the state cell's default text. A negative progress means the row has no bar.
LRESULT Win32FollowWindow::DrawTable(NMLVCUSTOMDRAW* draw) const {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: {
      const std::size_t line = draw->nmcd.dwItemSpec;
      if (line >= lines_.size()) return CDRF_DODEFAULT;
      const FollowRow& row = rows_[lines_[line]];
      const int progress = FollowProgress(row);
      if (progress < 0) return CDRF_DODEFAULT;
      RECT cell{};
      // LVIR_BOUNDS gives the whole state cell for the line being drawn.
      ListView_GetSubItemRect(draw->nmcd.hdr.hwndFrom, static_cast<int>(line), kStateColumn,
                              LVIR_BOUNDS, &cell);
      // The bar covers the text the list view drew in the cell.
      FillRect(draw->nmcd.hdc, &cell, GetSysColorBrush(COLOR_WINDOW));
      InflateRect(&cell, -2, -2);
      PaintFlatProgress(draw->nmcd.hdc, cell, progress, WideText(FollowStateText(row)),
                        kSyncBarColour);
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

LRESULT Win32FollowWindow::OnNotify(NMHDR* header) {
  // Changes of time are reported only while the daily check box is ticked.
  if (header->idFrom == kTime && header->code == DTN_DATETIMECHANGE) {
    if (SendMessageW(GetDlgItem(window_, kDaily), BM_GETCHECK, 0, 0) == BST_CHECKED) {
      ScheduleChanged();
    }
    return 0;
  }
  // Notifications from other controls are ignored.
  if (header->idFrom != kTable) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      FillCell(reinterpret_cast<NMLVDISPINFOW*>(header));
      break;
    case LVN_ITEMCHANGED:
    // In a virtual list, a change to a range of lines comes as LVN_ODSTATECHANGED instead of one
    // LVN_ITEMCHANGED per line.
    case LVN_ODSTATECHANGED:
      UpdateButtons();
      break;
    case LVN_COLUMNCLICK:
      SortBy(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
      break;
    case NM_DBLCLK: {
      // A double press below the last row gives -1, so the uid is empty and nothing opens.
      const std::string uid = UidAtLine(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
      if (!uid.empty() && events_ != nullptr) events_->OnOpenRow(uid);
      break;
    }
    case NM_RETURN:
      OpenSelected();
      break;
    case NM_CUSTOMDRAW:
      // The custom draw answer must go back to the list view, or no item stage or bar follows.
      return DrawTable(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    default:
      break;
  }
  return 0;
}

}  // namespace singrove
