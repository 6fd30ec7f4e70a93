/*
 * Shows an archive job on Win32: a folder, a job count, a tags option, a filter, a virtual table
 * of rows whose downloading status cells are drawn as bars, overall progress and the phase
 * buttons. Open makes the object and Create builds and shows the frame. After that, the program
 * drives the window through its setters, and clicks and table events go back through events_.
 * table_ holds the rows and maps between stored rows and the lines the list view shows after
 * sorting and filtering. Each change of rows, filter or sort ends in ShowLines or a redraw of
 * lines. Retry follows the selected row's status, so every path that can change that status or the
 * selection calls UpdateRetry.
 */
#include "platform/toolkit/win32/Win32ArchiveWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/win32/AccessibleName.h"
#include "platform/toolkit/win32/FlatProgressBar.h"
#include "platform/toolkit/win32/FolderDialog.h"
#include "platform/toolkit/win32/ReportList.h"
#include "platform/toolkit/win32/Win32Text.h"
#include "platform/toolkit/win32/WindowClass.h"

namespace singrove {
namespace {

using win32::Utf8Text;
using win32::WideText;
using win32::WindowTextOf;

constexpr wchar_t kWindowClass[] = L"SingroveArchiveWindow";

// The client area's size, in pixels.
constexpr int kWidth = 640;
constexpr int kHeight = 520;

// The table's custom draw: the status cell of a downloading row is a flat bar with its words on
// it, as in the Qt window; every other cell is drawn by the list view.
LRESULT DrawTableCell(const ArchiveTable& rows, NMLVCUSTOMDRAW* draw) {
  // Each stage asks for the next: the whole paint asks for items, each item asks for its subitems,
  // and only the subitem stage goes on to draw.
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  const int line = static_cast<int>(draw->nmcd.dwItemSpec);
  // Maps the view's line to the stored row; a negative row means the line shows none, and the
  // default drawing is kept.
  const int row = rows.RowAtLine(line);
  if (draw->iSubItem != kArchiveStatus || row < 0) return CDRF_DODEFAULT;
  const ArchiveRow& shown = rows.Row(static_cast<std::size_t>(row));
  if (shown.status != ArchiveRowStatus::kDownloading) return CDRF_DODEFAULT;
  // The cell's own bounds: older list views give the whole line's in the notification.
  RECT cell{};
  if (!ListView_GetSubItemRect(draw->nmcd.hdr.hwndFrom, line, kArchiveStatus, LVIR_BOUNDS, &cell)) {
    return CDRF_DODEFAULT;
  }
  // Leaves 2 pixels inside the cell on each side: a 100 × 20 cell becomes 96 × 16.
  InflateRect(&cell, -2, -2);
  PaintFlatProgress(draw->nmcd.hdc, cell, ArchiveProgress(shown),
                    WideText(ArchiveCellText(shown, kArchiveStatus)));
  // The list view draws nothing further in this cell, so its own text does not cover the bar.
  return CDRF_SKIPDEFAULT;
}

}  // namespace

Win32ArchiveWindow* Win32ArchiveWindow::Open(const std::string& uid, const ArchiveJobs& jobs,
                                             ArchiveWindowEvents* events, HWND mainWindow,
                                             HFONT font,
                                             std::function<void(Win32ArchiveWindow*)> onGone) {
  // The class is registered, with the common control classes the table, bars and spin control use,
  // before any window of it is made.
  RegisterProgramWindowClass(kWindowClass, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                               ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES);
  auto* window = new Win32ArchiveWindow(jobs, events, mainWindow, font, std::move(onGone));
  // Create fails only when the frame cannot be made, so the object is deleted here. After success,
  // the object deletes itself when its window ends.
  if (!window->Create(uid)) {
    delete window;
    return nullptr;
  }
  return window;
}

// 480 × 400 is the smallest size the user can drag the window to.
Win32ArchiveWindow::Win32ArchiveWindow(const ArchiveJobs& jobs, ArchiveWindowEvents* events,
                                       HWND mainWindow, HFONT font,
                                       std::function<void(Win32ArchiveWindow*)> onGone)
    : TopLevelWindowOf(events, mainWindow, font, POINT{480, 400}, std::move(onGone)), jobs_(jobs) {}

Win32ArchiveWindow::~Win32ArchiveWindow() = default;

bool Win32ArchiveWindow::Create(const std::string& uid) {
  // kWidth × kHeight is the client area, not the outer frame.
  if (!MakeFrame(kWindowClass, WideText(ArchiveTitleText(uid)), kWidth, kHeight)) return false;

  constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE;
  constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
  MakeControl(kHeading, L"STATIC", L"", kLabel);
  MakeControl(kFolderLabel, L"STATIC", WideText(kArchiveWords.folder), kLabel);
  MakeControl(kFolder, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
  MakeControl(kChooseFolder, L"BUTTON", WideText(kArchiveWords.chooseFolder), kButton);
  MakeControl(kOpenFolder, L"BUTTON", WideText(kArchiveWords.openFolder), kButton);
  MakeControl(kJobsLabel, L"STATIC", WideText(kArchiveWords.jobs), kLabel);
  MakeControl(kJobs, L"EDIT", L"", WS_TABSTOP | ES_NUMBER | ES_RIGHT, WS_EX_CLIENTEDGE);
  // UDS_SETBUDDYINT writes the spin control's position into the jobs edit as a number; the range
  // and the starting value come from jobs_.
  HWND spin = MakeControl(kJobsSpin, UPDOWN_CLASSW, L"",
                          UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS);
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(window_, kJobs)), 0);
  // wParam is the low bound and lParam the high bound.
  SendMessageW(spin, UDM_SETRANGE32, jobs_.fewest, jobs_.most);
  SendMessageW(spin, UDM_SETPOS32, 0, jobs_.proposed);
  HWND tags =
      MakeControl(kTags, L"BUTTON", WideText(kArchiveWords.tags), WS_TABSTOP | BS_AUTOCHECKBOX);
  // The tags box starts checked.
  SendMessageW(tags, BM_SETCHECK, BST_CHECKED, 0);
  MakeControl(kFilterLabel, L"STATIC", WideText(kArchiveWords.filter), kLabel);
  MakeControl(kFilter, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
  MakeTable();
  MakeControl(kOverallBar, PROGRESS_CLASSW, WideText(kArchiveWords.overallBar), 0);
  MakeControl(kOverallText, L"STATIC", L"", kLabel);
  MakeControl(kStart, L"BUTTON", WideText(kArchiveWords.start), kButton);
  MakeControl(kPause, L"BUTTON", WideText(kArchiveWords.pause), kButton);
  MakeControl(kResume, L"BUTTON", WideText(kArchiveWords.resume), kButton);
  MakeControl(kStop, L"BUTTON", WideText(kArchiveWords.stop), kButton);
  MakeControl(kRetry, L"BUTTON", WideText(kArchiveWords.retry), kButton);
  MakeControl(kSummary, L"STATIC", L"", SS_LEFT | SS_NOPREFIX);
  // Made last to keep the ids of the other controls; the tab order puts each after its neighbour.
  HWND follow = MakeControl(kFollow, L"BUTTON", WideText(kFollowWords.archiveFollow),
                            WS_TABSTOP | BS_AUTOCHECKBOX);
  SetWindowPos(follow, GetDlgItem(window_, kHeading), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND page = MakeControl(kOpenPage, L"BUTTON", WideText(kFollowWords.openPage), kButton);
  SetWindowPos(page, GetDlgItem(window_, kOpenFolder), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  NameControls();
  // Starting state: the default folder for uid, a heading with no profile title, an empty overall
  // count and the ready phase. Retry starts disabled because nothing is selected.
  SetFolder(ArchivePathText(DefaultArchiveFolder(uid)));
  SetHeading(uid, "");
  SetOverall({});
  SetPhase(ArchivePhase::kReady);
  UpdateRetry();
  // Comes last, so the first Layout sees every control.
  ShowFrame();
  return true;
}

void Win32ArchiveWindow::NameControls() {
  // The heading's name is its text, as in the Qt window.
  const std::pair<Part, const char*> names[] = {
      {kFolder, kArchiveControlNames.folder},  {kChooseFolder, kArchiveControlNames.chooseFolder},
      {kOpenFolder, kArchiveWords.openFolder}, {kJobs, kArchiveControlNames.jobs},
      {kJobsSpin, kArchiveControlNames.jobs},  {kTags, kArchiveControlNames.tags},
      {kFilter, kArchiveControlNames.filter},  {kTable, kArchiveWords.table},
      {kOverallBar, kArchiveWords.overallBar}, {kOverallText, kArchiveControlNames.overallText},
      {kStart, kArchiveWords.start},           {kPause, kArchiveWords.pause},
      {kResume, kArchiveWords.resume},         {kStop, kArchiveWords.stop},
      {kRetry, kArchiveWords.retry},           {kSummary, kArchiveControlNames.summary},
  };
  // kJobs and kJobsSpin get the same name, so the edit and its arrows read alike.
  for (const auto& [part, name] : names)
    SetAccessibleName(GetDlgItem(window_, part), WideText(name));
}

void Win32ArchiveWindow::MakeTable() {
  // A virtual list: the rows stay here and the view asks for the lines it draws, so a table of
  // thousands of rows costs nothing to fill or to change. Its window text is its name for screen
  // readers.
  HWND table =
      MakeControl(kTable, WC_LISTVIEWW, WideText(kArchiveWords.table),
                  WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                  WS_EX_CLIENTEDGE);
  if (table == nullptr) return;
  ListView_SetExtendedListViewStyle(table,
                                    LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  // A column's index here is also its subitem index, which ArchiveCellText and SortBy receive.
  for (int index = 0; index < kArchiveColumnCount; ++index) {
    const ArchiveColumnLook& column = kArchiveColumns[static_cast<std::size_t>(index)];
    AddReportColumn(table, index, WideText(column.header), column.width, column.number);
  }
}

void Win32ArchiveWindow::Layout(int width, int height) {
  // Rows run top to bottom, each kLineHeight tall with kGap between them. At 640 × 520, inner is
  // 622, the heading is 466 wide and the follow box starts at 481.
  const int inner = width - 2 * kMargin;
  const int followWidth = 150;
  int y = kMargin;
  Place(kHeading, kMargin, y, inner - followWidth - kGap, kLineHeight);
  Place(kFollow, width - kMargin - followWidth, y, followWidth, kLineHeight);
  y += kLineHeight + kGap;

  const int labelWidth = 72;
  const int chooseWidth = 72;
  const int openWidth = 90;
  Place(kFolderLabel, kMargin, y, labelWidth, kLineHeight);
  // The folder edit takes what is left: 622 − 72 − 72 − 180 − 18 = 280 at width 640, ending at
  // 361. Choose then starts at 367, and the two open buttons start at 445 and 541, each kGap after
  // the one before.
  Place(kFolder, kMargin + labelWidth, y,
        inner - labelWidth - chooseWidth - 2 * openWidth - 3 * kGap, kLineHeight);
  Place(kChooseFolder, width - kMargin - 2 * openWidth - 2 * kGap - chooseWidth, y, chooseWidth,
        kLineHeight);
  Place(kOpenFolder, width - kMargin - 2 * openWidth - kGap, y, openWidth, kLineHeight);
  Place(kOpenPage, width - kMargin - openWidth, y, openWidth, kLineHeight);
  y += kLineHeight + kGap;

  const int jobsWidth = 48;
  const int spinWidth = 18;
  const int filterWidth = 150;
  Place(kJobsLabel, kMargin, y, labelWidth, kLineHeight);
  // The arrows sit inside jobsWidth at the edit's right: the edit is 30 wide at 81, and the arrows
  // start at 111.
  Place(kJobs, kMargin + labelWidth, y, jobsWidth - spinWidth, kLineHeight);
  Place(kJobsSpin, kMargin + labelWidth + jobsWidth - spinWidth, y, spinWidth, kLineHeight);
  Place(kTags, kMargin + labelWidth + jobsWidth + 12, y, 210, kLineHeight);
  // The filter label and box are pinned to the right edge, so they move with the width.
  Place(kFilterLabel, width - kMargin - filterWidth - labelWidth, y, labelWidth, kLineHeight);
  Place(kFilter, width - kMargin - filterWidth, y, filterWidth, kLineHeight);
  y += kLineHeight + kGap;

  const int summaryHeight = 36;
  const int barHeight = 18;
  // Everything under the table: the bar, the overall text, the buttons, the summary, four gaps and
  // the bottom margin, 133 pixels in all.
  const int below = barHeight + kLineHeight + kLineHeight + summaryHeight + 4 * kGap + kMargin;
  // At height 520, y is 96 here and the table is 291 tall, so the summary ends at 511, one margin
  // above the bottom. At the smallest height of 400 the table is 171 tall; it never drops below
  // 60.
  const int tableHeight = std::max(height - y - below, 60);
  Place(kTable, kMargin, y, inner, tableHeight);
  y += tableHeight + kGap;
  Place(kOverallBar, kMargin, y, inner, barHeight);
  y += barHeight + kGap;
  Place(kOverallText, kMargin, y, inner, kLineHeight);
  y += kLineHeight + kGap;
  const int buttonWidth = 75;
  int x = kMargin;
  // Four phase buttons run left to right from x 9, 90, 171 and 252; Retry sits alone at the right
  // edge.
  for (Part button : {kStart, kPause, kResume, kStop}) {
    Place(button, x, y, buttonWidth, kLineHeight);
    x += buttonWidth + kGap;
  }
  Place(kRetry, width - kMargin - 90, y, 90, kLineHeight);
  y += kLineHeight + kGap;
  Place(kSummary, kMargin, y, inner, summaryHeight);

  StretchColumn(GetDlgItem(window_, kTable), kArchiveTitle, kArchiveColumnCount);
  // Place moves controls without repainting, so the whole client area is painted again here.
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32ArchiveWindow::SetHeading(const std::string& uid, const std::string& profileTitle) {
  SetWindowTextW(GetDlgItem(window_, kHeading),
                 WideText(ArchiveHeadingText(uid, profileTitle)).c_str());
}

std::string Win32ArchiveWindow::Folder() const {
  return Utf8Text(WindowTextOf(GetDlgItem(window_, kFolder)));
}

void Win32ArchiveWindow::SetFolder(const std::string& folder) {
  SetWindowTextW(GetDlgItem(window_, kFolder), WideText(folder).c_str());
}

void Win32ArchiveWindow::AddRows(const std::vector<ArchiveRow>& rows) {
  // An empty batch changes nothing.
  if (rows.empty()) return;
  table_.Add(rows);
  ShowLines();
}

void Win32ArchiveWindow::ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) {
  // count is the number of rows changed from first onward; zero means nothing changed.
  const std::size_t count = table_.Change(first, rows);
  if (count == 0) return;
  HWND table = GetDlgItem(window_, kTable);
  if (table_.AsAdded()) {
    // Lines are rows: only those that changed are drawn again, and only if they show.
    ListView_RedrawItems(table, static_cast<int>(first), static_cast<int>(first + count - 1));
  } else {
    // When lines are not simply rows, changed values can move rows between lines or in and out of
    // the filter, so everything is arranged again.
    ShowLines();
  }
  // A new status for the selected row can enable or disable Retry.
  UpdateRetry();
}

void Win32ArchiveWindow::ClearRows() {
  table_.Clear();
  ShowLines();
  UpdateRetry();
}

void Win32ArchiveWindow::SetOverall(const ArchiveOverall& overall) {
  HWND bar = GetDlgItem(window_, kOverallBar);
  // The upper bound is at least 1, so a total of 0 still gives a valid range: done 0 of 0 shows an
  // empty bar.
  SendMessageW(bar, PBM_SETRANGE32, 0,
               static_cast<LPARAM>(std::max<std::size_t>(overall.total, 1)));
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(overall.done), 0);
  SetWindowTextW(GetDlgItem(window_, kOverallText), WideText(ArchiveOverallText(overall)).c_str());
}

void Win32ArchiveWindow::SetPhase(ArchivePhase phase) {
  phase_ = phase;
  const ArchiveControlStates states = ArchiveControlsIn(phase);
  Enable(kStart, states.start);
  Enable(kPause, states.pause);
  Enable(kResume, states.resume);
  Enable(kStop, states.stop);
  // The settings follow the phase; the filter is not among them and stays usable in every phase.
  for (Part setting : {kFolder, kChooseFolder, kJobs, kJobsSpin, kTags}) {
    Enable(setting, states.settings);
  }
}

void Win32ArchiveWindow::SetSummary(const std::string& summary) {
  SetWindowTextW(GetDlgItem(window_, kSummary), WideText(summary).c_str());
}

bool Win32ArchiveWindow::Ask(const std::string& question) {
  return AskYesNo(WideText(question));
}

void Win32ArchiveWindow::SetChoices(const ArchiveChoices& choices) {
  SetFolder(choices.folder);
  // A stored count outside the range is pulled inside it: with a range of 1 to 8, a stored 20
  // shows as 8.
  SendMessageW(GetDlgItem(window_, kJobsSpin), UDM_SETPOS32, 0,
               std::clamp(choices.jobs, jobs_.fewest, jobs_.most));
  SendMessageW(GetDlgItem(window_, kTags), BM_SETCHECK, choices.tags ? BST_CHECKED : BST_UNCHECKED,
               0);
}

void Win32ArchiveWindow::SetFollowed(bool followed) {
  SendMessageW(GetDlgItem(window_, kFollow), BM_SETCHECK, followed ? BST_CHECKED : BST_UNCHECKED,
               0);
}

void Win32ArchiveWindow::OpenPage(const std::string& page) {
  OpenWithSystem(WideText(page));
}

void Win32ArchiveWindow::Raise() {
  BringForward();
}

void Win32ArchiveWindow::Close() {
  DestroyFrame();  // the object is gone once this returns
}

int Win32ArchiveWindow::RowAtLine(int line) const {
  return table_.RowAtLine(line);
}

int Win32ArchiveWindow::SelectedRow() const {
  return RowAtLine(ListView_GetNextItem(GetDlgItem(window_, kTable), -1, LVNI_SELECTED));
}

void Win32ArchiveWindow::ShowLines() {
  HWND table = GetDlgItem(window_, kTable);
  // The selection is kept as a row and taken before Arrange changes which row each line shows.
  const int selected = SelectedRow();
  table_.Arrange();
  // Sets the line count without scrolling and without repainting everything; the table is
  // invalidated once at the end.
  ListView_SetItemCountEx(table, static_cast<int>(table_.Lines().size()),
                          LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  // Line -1 clears selection and focus from every line.
  ListView_SetItemState(table, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  const int line = selected < 0 ? -1 : table_.LineOfRow(static_cast<std::size_t>(selected));
  if (line >= 0) {
    ListView_SetItemState(table, line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  InvalidateRect(table, nullptr, FALSE);
}

void Win32ArchiveWindow::SortBy(int column) {
  table_.SortBy(column);
  // The header arrow shows the direction table_ holds after SortBy.
  ShowSortArrow(GetDlgItem(window_, kTable), kArchiveColumnCount, column, table_.Ascending());
  ShowLines();
}

void Win32ArchiveWindow::UpdateRetry() {
  const int row = SelectedRow();
  // Retry is enabled only when the selected row has failed.
  const bool failed =
      row >= 0 && table_.Row(static_cast<std::size_t>(row)).status == ArchiveRowStatus::kFailed;
  EnableWindow(GetDlgItem(window_, kRetry), failed ? TRUE : FALSE);
}

ArchiveChoices Win32ArchiveWindow::Choices() const {
  // The count comes from the edit's typed text, checked against jobs_, not from the spin's
  // position.
  const int jobs = ArchiveJobsTyped(Utf8Text(WindowTextOf(GetDlgItem(window_, kJobs))), jobs_);
  const bool tags = SendMessageW(GetDlgItem(window_, kTags), BM_GETCHECK, 0, 0) == BST_CHECKED;
  return {.folder = Folder(), .jobs = jobs, .tags = tags};
}

void Win32ArchiveWindow::Start() {
  if (events_ != nullptr) events_->OnStart(Choices());
}

void Win32ArchiveWindow::ChooseFolder() {
  const std::wstring chosen = PickFolder(window_, WindowTextOf(GetDlgItem(window_, kFolder)),
                                         WideText(kArchiveWords.chooseFolderTitle));
  // An empty result means the picker was cancelled, so the typed folder stays.
  if (!chosen.empty()) SetWindowTextW(GetDlgItem(window_, kFolder), chosen.c_str());
}

void Win32ArchiveWindow::OpenFolder() {
  const std::optional<std::filesystem::path> shown = ArchiveFolderToShow(*this);
  // Nothing opens when ArchiveFolderToShow gives no folder.
  if (shown) OpenWithSystem(shown->wstring());
}

void Win32ArchiveWindow::RetrySelected() {
  const int row = SelectedRow();
  // Does nothing without a selected row, or once events_ has been cleared at destruction.
  if (row >= 0 && events_ != nullptr) events_->OnRetry(static_cast<std::size_t>(row));
}

void Win32ArchiveWindow::OnCommand(int id, int code) {
  // The filter is applied on every change of its text, and the selection and Retry follow.
  if (id == kFilter && code == EN_CHANGE) {
    table_.SetFilter(Utf8Text(WindowTextOf(GetDlgItem(window_, kFilter))));
    ShowLines();
    UpdateRetry();
    return;
  }
  // Only clicks are handled below; every other notification from the buttons and edits is ignored.
  if (code != BN_CLICKED) return;
  switch (id) {
    case kChooseFolder:
      ChooseFolder();
      break;
    case kOpenFolder:
      OpenFolder();
      break;
    case kStart:
      Start();
      break;
    case kPause:
      if (events_ != nullptr) events_->OnPause();
      break;
    case kResume:
      if (events_ != nullptr) events_->OnResume();
      break;
    case kStop:
      if (events_ != nullptr) events_->OnStop();
      break;
    case kRetry:
      RetrySelected();
      break;
    case kFollow:
      if (events_ != nullptr) {
        // BS_AUTOCHECKBOX has already toggled the box when BN_CLICKED arrives, so the state read
        // here is the new one; the current choices go with it.
        events_->OnFollowChanged(
            SendMessageW(GetDlgItem(window_, kFollow), BM_GETCHECK, 0, 0) == BST_CHECKED,
            Choices());
      }
      break;
    case kOpenPage:
      if (events_ != nullptr) events_->OnOpenPage(Folder());
      break;
    default:
      break;
  }
}

LRESULT Win32ArchiveWindow::OnNotify(NMHDR* header) {
  // Only the table's notifications are handled; everything else gets 0.
  if (header->idFrom != kTable) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
      const int row = RowAtLine(item.iItem);
      // Text is given only when the view asks for it, and a line with no row gets empty text.
      if (!AsksForCellText(item)) break;
      GiveCellText(item, row < 0 ? std::wstring()
                                 : WideText(ArchiveCellText(
                                       table_.Row(static_cast<std::size_t>(row)), item.iSubItem)));
      break;
    }
    case LVN_ITEMCHANGED:
    // Owner-data list views report a change of selection over a range of lines with
    // LVN_ODSTATECHANGED, so Retry follows both notifications.
    case LVN_ODSTATECHANGED:
      UpdateRetry();
      break;
    case LVN_COLUMNCLICK:
      // Clicking a header sorts by that column's subitem index.
      SortBy(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
      break;
    case NM_CUSTOMDRAW:
      // The drawing stage's answer goes straight back to the list view.
      return DrawTableCell(table_, reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    default:
      break;
  }
  return 0;
}

}  // namespace singrove
