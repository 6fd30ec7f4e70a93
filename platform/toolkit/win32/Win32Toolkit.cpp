/*
 * Runs the program's main window on the system's controls from a WindowDescription. LoadWindow
 * makes the frame and each described control, placed relative to its group box, keeps them by
 * name, and connects button clicks and the single grid's presses to the flow's handlers. The grid
 * is a virtual list view whose data rows live in grid_.cells. Grid row 0 is the header, so data
 * row n is line n-1, and new rows reach the view only when ShowPending runs. ShowPending also
 * applies a caption set by SetCaption; it runs before the loop waits, after handlers and before
 * dialogs. Long flows keep the window responsive through ProcessPendingEvents and DelayWithEvents.
 * Closing the window requests a stop and empties every handle table, so later calls do nothing.
 */
#include "platform/toolkit/win32/Win32Toolkit.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <utility>

#include "platform/codepage/Cp936.h"
#include "platform/events/EventHook.h"
#include "platform/toolkit/win32/AccessibleName.h"
#include "platform/toolkit/win32/Win32Text.h"
#include "platform/toolkit/win32/WindowClass.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

// Registered in the constructor and used to create the main window.
constexpr wchar_t kWindowClass[] = L"SingroveMainWindow";
// Each control that is made takes the next id. A SaveDialog entry, or a control that fails to be
// made, takes none.
constexpr int kFirstControlId = 100;
// Row 0 of the grid is the column header; data rows start at 1.
constexpr int kHeaderRow = 0;
// The window handles queued events at most this often when a flow asks for them: a listing asks
// after every item it reads, and each handling repaints what changed.
constexpr auto kEventInterval = std::chrono::milliseconds(10);

// The flow's texts are GBK; this turns them into the wide text the controls take. Accessible names
// are UTF-8 and go through win32::WideText instead.
std::wstring Wide(std::string_view gbk) {
  const std::u16string wide = GbkToUtf16(gbk);
  return std::wstring(wide.begin(), wide.end());
}

// Turns control text back into the GBK the flow works with.
Text FromWide(std::wstring_view wide) {
  return Utf16ToGbk(std::u16string(wide.begin(), wide.end()));
}

// The first of the usual Chinese interface fonts that the system has.
std::wstring InterfaceFontName() {
  // Faces in order of preference; the last one is kept when none of them is found.
  static constexpr std::array<const wchar_t*, 5> kFaces = {
      L"Microsoft YaHei", L"SimSun", L"Noto Sans CJK SC", L"WenQuanYi Micro Hei", L"Tahoma"};
  HDC screen = GetDC(nullptr);
  std::wstring found = kFaces.back();
  for (const wchar_t* face : kFaces) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE-1 characters into the zeroed struct, so the name always ends with
    // a null.
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool present = false;
    // The callback marks the face as present and returns 0, which stops the enumeration at the
    // first match.
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
          *reinterpret_cast<bool*>(flag) = true;
          return 0;
        },
        reinterpret_cast<LPARAM>(&present), 0);
    if (present) {
      found = face;
      break;
    }
  }
  ReleaseDC(nullptr, screen);
  return found;
}

// Characters below 0x20 and DEL pass, so Backspace and the Ctrl shortcuts still work. For example,
// Ctrl+V arrives as 0x16 and passes, '7' and '-' pass, and 'a' is refused.
bool AllowedInUserId(WPARAM character) {
  return character < 0x20 || character == 0x7F || (character >= L'0' && character <= L'9') ||
         character == L'-';
}

}  // namespace

Win32Toolkit::Win32Toolkit() {
  RegisterProgramWindowClass(kWindowClass, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES);
}

// The destructor closes the other windows, then the main window, then releases the font.
Win32Toolkit::~Win32Toolkit() {
  // The windows go with the toolkit; no message loop waits for them to end.
  quitOnClose_ = false;
  // Copied because each Close destroys a window, and its onGone removes it from archiveWindows_
  // while this loop runs.
  const std::vector<Win32ArchiveWindow*> open = archiveWindows_;
  for (Win32ArchiveWindow* archive : open) archive->Close();
  // The follow window's onGone resets followWindow_ as it goes.
  if (followWindow_ != nullptr) followWindow_->Close();
  // WM_DESTROY clears window_ and the tables; with quitOnClose_ off it posts no WM_QUIT.
  if (window_ != nullptr) DestroyWindow(window_);
  // The font goes last, once no window that uses it is left.
  if (font_ != nullptr) DeleteObject(font_);
}

void Win32Toolkit::LoadWindow(const WindowDescription& window) {
  // A stop requested by an earlier window that closed does not carry over to this one.
  ClearStopRequest();
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, window.width, window.height};
  // The description's width and height are the client area; the frame size is derived from them.
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  window_ = CreateWindowExW(0, kWindowClass, Wide(window.caption).c_str(), kStyle, window.x,
                            window.y, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  // On failure window_ stays null, so RunMessageLoop returns at once and every control call finds
  // nothing.
  if (window_ == nullptr) return;
  // The user data is set before the window procedure is swapped, so WindowProc finds the toolkit.
  // Before that, WindowProc falls back to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Toolkit::WindowProc));
  // A height of -12 asks for characters 12 pixels high. The face is the first interface font found
  // on the system.
  font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, InterfaceFontName().c_str());

  // Maps a group box's name to its absolute origin. A control's container must come earlier in the
  // list, or the control is placed from 0,0. Nested boxes add up their offsets.
  std::map<std::string, POINT, std::less<>> containers;
  int id = kFirstControlId;
  for (const ControlDescription& control : window.controls) {
    if (control.kind == ControlKind::SaveDialog) continue;  // made when it is shown
    const auto container = containers.find(control.container);
    const POINT origin = container == containers.end() ? POINT{0, 0} : container->second;
    HWND made = MakeControl(control, origin.x + control.x, origin.y + control.y, id);
    if (made == nullptr) continue;
    // FALSE: the font is set without a redraw, since the window is not shown yet.
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    controls_[control.name] = made;
    if (!control.accessibleName.empty()) {
      SetAccessibleName(made, win32::WideText(control.accessibleName));
    }
    if (control.kind == ControlKind::GroupBox) {
      containers[control.name] = POINT{origin.x + control.x, origin.y + control.y};
    }
    // Only buttons with a handler get a click entry, and only they are the ones SetBusy disables.
    if (control.kind == ControlKind::Button && control.onClicked != nullptr) {
      clickHandlers_[id] = control.onClicked;
      flowButtons_.push_back(made);
    }
    ++id;
  }
  // onCreated runs before the window is shown. ShowPending then applies its caption and grid rows,
  // so the first paint shows them.
  if (window.onCreated != nullptr) window.onCreated();
  ShowPending();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

HWND Win32Toolkit::MakeControl(const ControlDescription& control, int x, int y, int id) {
  // A Label uses the default STATIC class.
  const wchar_t* className = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD extended = 0;
  switch (control.kind) {
    case ControlKind::GroupBox:
      className = L"BUTTON";
      style |= BS_GROUPBOX;
      break;
    case ControlKind::Label:
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case ControlKind::EditBox:
      className = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL | (control.centred ? ES_CENTER : ES_LEFT);
      extended = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::Button:
      className = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::Grid:
      className = WC_LISTVIEWW;
      // A virtual list: the cells stay in the toolkit and the view asks for the lines it draws.
      style |= WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
               LVS_NOSORTHEADER;
      extended = WS_EX_CLIENTEDGE;  // the sunken border
      break;
    case ControlKind::SaveDialog:
      return nullptr;
  }
  HWND made =
      CreateWindowExW(extended, className, Wide(control.text).c_str(), style, x, y, control.width,
                      control.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      GetModuleHandleW(nullptr), nullptr);
  if (made == nullptr) return nullptr;
  if (control.kind == ControlKind::EditBox) {
    SendMessageW(made, EM_SETLIMITTEXT, 0, 0);  // no length limit
    if (control.digitsAndMinusOnly) {
      // Only boxes marked digits-and-minus get the filter in UserIdProc.
      SetWindowSubclass(made, &Win32Toolkit::UserIdProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
  }
  // Labels are recorded so that WM_CTLCOLORSTATIC can draw them without a background.
  if (control.kind == ControlKind::Label) labels_.push_back(made);
  if (control.kind == ControlKind::Grid) MakeGrid(made, control);
  return made;
}

void Win32Toolkit::MakeGrid(HWND view, const ControlDescription& control) {
  // There is one grid: a second Grid control in the description replaces the first one here.
  grid_ = Grid{};
  grid_.view = view;
  grid_.columns = control.grid.columns;
  grid_.onLeftPress = control.onLeftPress;
  grid_.onRightPress = control.onRightPress;
  ListView_SetExtendedListViewStyle(view, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // A list view's rows are as high as its small images: an image list of that height sets them.
  HIMAGELIST heights = ImageList_Create(1, control.grid.rowHeight, ILC_COLOR, 1, 1);
  ListView_SetImageList(view, heights, LVSIL_SMALL);
  for (int column = 0; column < control.grid.columns; ++column) {
    LVCOLUMNW settings{};
    settings.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    settings.cx = control.grid.columnWidth;
    settings.pszText = const_cast<wchar_t*>(L"");
    settings.iSubItem = column;
    ListView_InsertColumn(view, column, &settings);
  }
  // grid.rows counts the header, so 5 rows give 4 empty data rows.
  for (int row = 1; row < control.grid.rows; ++row) GridAddRow();
  // The list view and its header are subclassed so that presses reach the flow's handlers.
  SetWindowSubclass(view, &Win32Toolkit::GridProc, 1, reinterpret_cast<DWORD_PTR>(this));
  HWND header = ListView_GetHeader(view);
  if (header != nullptr) {
    SetWindowSubclass(header, &Win32Toolkit::HeaderProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
}

void Win32Toolkit::RunMessageLoop() {
  MSG message;
  for (;;) {
    ShowPending();  // what the last handler changed shows before the loop waits
    // The loop ends once the window has been destroyed, on WM_QUIT, or when GetMessageW fails with
    // -1.
    if (window_ == nullptr || GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    // Dialog navigation such as Tab between controls is tried before normal dispatch.
    if (HandleDialogMessage(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Toolkit::SetCaption(std::string_view caption) {
  // Only the last caption set before ShowPending is written, and only while the window exists.
  if (window_ != nullptr) pendingCaption_ = Wide(caption);
}

HWND Win32Toolkit::ControlWindow(std::string_view name) const {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

Text Win32Toolkit::ReadEditText(std::string_view editBoxName) {
  HWND edit = ControlWindow(editBoxName);
  // A name with no control reads as empty text.
  return edit == nullptr ? Text() : FromWide(win32::WindowTextOf(edit));
}

int Win32Toolkit::GridDataRows() const {
  return static_cast<int>(grid_.cells.size());
}

void Win32Toolkit::ShowPending() {
  // The caption is written only when it differs from the current one. The pending value is dropped
  // either way.
  if (pendingCaption_ && window_ != nullptr) {
    if (win32::WindowTextOf(window_) != *pendingCaption_)
      SetWindowTextW(window_, pendingCaption_->c_str());
  }
  pendingCaption_.reset();
  if (grid_.view != nullptr && grid_.shownRows != GridDataRows()) {
    grid_.shownRows = GridDataRows();
    // The view's count follows the data only when it differs. The flags keep the lines already
    // shown from repainting and keep the scroll position.
    ListView_SetItemCountEx(grid_.view, grid_.shownRows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  }
}

// count includes the header, and this only shrinks the grid. With 4 data rows, a count of 3 keeps
// 2 rows, and 0 or 1 keeps none. A count of 10 does nothing, since rows are added with GridAddRow.
void Win32Toolkit::GridSetRowCount(int count) {
  if (grid_.view == nullptr) return;
  const int keep = std::max(count, 1) - 1;
  if (keep >= GridDataRows()) return;
  grid_.cells.resize(static_cast<std::size_t>(keep));
  // Fewer lines show at once, and a selection among the removed ones goes with them.
  if (keep < grid_.shownRows) {
    grid_.shownRows = keep;
    ListView_SetItemCountEx(grid_.view, keep, 0);
  }
}

int Win32Toolkit::GridRowCount() {
  // Counts the header, so a grid with no data rows has 1 row, and there are 0 without a grid.
  return grid_.view == nullptr ? 0 : GridDataRows() + 1;
}

void Win32Toolkit::GridAddRow() {
  if (grid_.view == nullptr) return;
  // The view learns of new lines when the window next handles its events.
  grid_.cells.emplace_back(static_cast<std::size_t>(grid_.columns));
}

void Win32Toolkit::GridSetCellText(int row, int column, std::string_view text) {
  // Row 0 sets the column's header text in the view; other rows go to cells[row-1].
  if (grid_.view == nullptr || column < 0 || column >= grid_.columns || row < 0 ||
      row >= GridRowCount()) {
    return;
  }
  std::wstring wide = Wide(text);
  if (row == kHeaderRow) {
    LVCOLUMNW settings{};
    settings.mask = LVCF_TEXT;
    settings.pszText = wide.data();
    ListView_SetColumn(grid_.view, column, &settings);
    return;
  }
  grid_.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] =
      std::move(wide);
  // A line the view already shows is redrawn now. A line it does not yet count is drawn once
  // ShowPending raises the count.
  if (row - 1 < grid_.shownRows) ListView_RedrawItems(grid_.view, row - 1, row - 1);
}

Text Win32Toolkit::GridCellText(int row, int column) {
  if (grid_.view == nullptr || column < 0 || column >= grid_.columns || row < 0 ||
      row >= GridRowCount()) {
    return {};
  }
  if (row != kHeaderRow) {
    return FromWide(
        grid_.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)]);
  }
  // Header text is read from the view. The buffer doubles until the text fits with room to spare.
  // For example, 300 characters fill a 256 buffer up to 255, so the buffer grows to 512 and 300+1
  // fits. A text of exactly 255 characters also retries once.
  std::wstring text(256, L'\0');
  for (;;) {
    LVCOLUMNW settings{};
    settings.mask = LVCF_TEXT;
    settings.pszText = text.data();
    settings.cchTextMax = static_cast<int>(text.size());
    ListView_GetColumn(grid_.view, column, &settings);
    const std::size_t length = wcsnlen(text.c_str(), text.size());
    if (length + 1 < text.size()) {
      text.resize(length);
      return FromWide(text);
    }
    text.assign(text.size() * 2, L'\0');
  }
}

void Win32Toolkit::FillGridLine(NMLVDISPINFOW* request) const {
  LVITEMW& item = request->item;
  // The buffer is terminated first, so a line or column out of range shows as empty.
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';
  if (item.iItem < 0 || item.iItem >= GridDataRows() || item.iSubItem < 0 ||
      item.iSubItem >= grid_.columns) {
    return;
  }
  const std::wstring& text =
      grid_.cells[static_cast<std::size_t>(item.iItem)][static_cast<std::size_t>(item.iSubItem)];
  // The text is cut to cchTextMax-1 characters, leaving room for the null.
  const std::size_t size = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
  std::wmemcpy(item.pszText, text.data(), size);
  item.pszText[size] = L'\0';
}

int Win32Toolkit::GridCurrentRow() {
  if (grid_.view == nullptr) return -1;
  const int item = ListView_GetNextItem(grid_.view, -1, LVNI_SELECTED);
  return item < 0 || item >= GridDataRows() ? -1 : item + 1;
}

void Win32Toolkit::GridSetColumnWidth(int column, int pixels) {
  if (grid_.view == nullptr || column < 0 || column >= grid_.columns) return;
  // Negative widths become 0.
  ListView_SetColumnWidth(grid_.view, column, std::max(pixels, 0));
}

bool Win32Toolkit::ShowSaveDialog(const std::filesystem::path& fileName, std::string_view filter,
                                  const std::filesystem::path& initialFolder,
                                  std::filesystem::path* chosenPath) {
  if (StopRequested()) return false;
  ShowPending();
  std::wstring file = fileName.wstring();
  // At least 32768 characters, holding the proposed name, for the path the dialog writes back.
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
  // The filter text names the files it shows and is its own description.
  const std::wstring pattern = Wide(filter);
  // The filter is a pair of description and pattern, both this same text, ending with two nulls.
  // The wstring holds the nulls inside it, and c_str adds the last one.
  const std::wstring filters = pattern + L'\0' + pattern + L'\0' + L'\0';
  const std::wstring folder = initialFolder.wstring();
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  // An empty filter gives the dialog no filter list.
  dialog.lpstrFilter = pattern.empty() ? nullptr : filters.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  // The dialog checks the folder itself; a name the file system cannot hold is refused here, and
  // the dialog shows again with what the user typed.
  for (;;) {
    if (!GetSaveFileNameW(&dialog) || StopRequested()) return false;
    // c_str stops the path at the first null in the buffer.
    std::filesystem::path chosen(file.c_str());
    const Text refusal = SaveDialogRefusal(chosen);
    if (refusal.empty()) {
      if (chosenPath != nullptr) *chosenPath = std::move(chosen);
      return true;
    }
    // The buffer still holds what was typed, so the dialog shows again with it.
    MessageBoxW(window_, Wide(refusal).c_str(), L"", MB_OK | MB_ICONWARNING);
  }
}

void Win32Toolkit::ShowMessage(std::string_view text) {
  if (StopRequested()) return;
  ShowPending();
  static const std::wstring kTitle = Wide(Gbk("信息："));
  // The box has no owner window, and its title is converted once.
  MessageBoxW(nullptr, Wide(text).c_str(), kTitle.c_str(), MB_OK);
}

void Win32Toolkit::DispatchQueued() {
  ShowPending();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop, which ends on it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (HandleDialogMessage(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool Win32Toolkit::HandleDialogMessage(MSG* message) {
  // The archive windows, then the follow window, then the main window get each message; the first
  // that takes it ends the search.
  for (Win32ArchiveWindow* archive : archiveWindows_) {
    if (archive->HandleDialogMessage(message)) return true;
  }
  if (followWindow_ != nullptr && followWindow_->HandleDialogMessage(message)) return true;
  return window_ != nullptr && IsDialogMessageW(window_, message);
}

void Win32Toolkit::ProcessPendingEvents() {
  const auto now = std::chrono::steady_clock::now();
  // The first call always dispatches. The time is taken after dispatching, so the interval counts
  // from the end of the last handling.
  if (eventsHandled_ && now - *eventsHandled_ < kEventInterval) return;
  DispatchQueued();
  eventsHandled_ = std::chrono::steady_clock::now();
}

void Win32Toolkit::DelayWithEvents(int milliseconds) {
  if (milliseconds <= 0 || StopRequested()) return;
  // What the flow showed before the delay is on screen during it, not only once it is over.
  DispatchQueued();
  if (StopRequested()) return;
  // The delay is measured with the system tick count; the loop runs until it passes the deadline.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (ULONGLONG now = GetTickCount64(); now <= deadline; now = GetTickCount64()) {
    // Waits for input or the deadline without spinning.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now + 1), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    MSG quit;
    // WM_QUIT is only looked at, not removed, so the message loop still receives it and ends.
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return;
    DispatchQueued();
    if (StopRequested()) return;
  }
}

void Win32Toolkit::SetBusy(bool busy) {
  // busy_ also makes HandleMessage ignore clicks and the grid ignore presses.
  busy_ = busy;
  for (HWND button : flowButtons_) EnableWindow(button, !busy);
}

ArchiveWindow* Win32Toolkit::OpenArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                               ArchiveWindowEvents* events) {
  Win32ArchiveWindow* archive =
      Win32ArchiveWindow::Open(uid, jobs, events, window_, font_, [this](Win32ArchiveWindow* gone) {
        archiveWindows_.erase(std::remove(archiveWindows_.begin(), archiveWindows_.end(), gone),
                              archiveWindows_.end());
      });
  if (archive != nullptr) archiveWindows_.push_back(archive);
  return archive;
}

FollowWindow* Win32Toolkit::OpenFollowWindow(FollowWindowEvents* events) {
  Win32FollowWindow* follow =
      Win32FollowWindow::Open(events, window_, font_, [this](Win32FollowWindow* gone) {
        // Only one follow window is tracked, and a newer one replaces it. The callback clears
        // followWindow_ only when it still points at the window that is gone.
        if (followWindow_ == gone) followWindow_ = nullptr;
      });
  if (follow != nullptr) followWindow_ = follow;
  return follow;
}

// Returns true when the press is swallowed. Presses while busy, or during a handler already
// running, are swallowed. The hit test is done before the handler, which may change the rows.
bool Win32Toolkit::HandleGridPress(UINT message, LPARAM lParam) {
  if (busy_ || grid_.inHandler) return true;
  LVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int item = ListView_SubItemHitTest(grid_.view, &hit);
  const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
  grid_.inHandler = true;
  if (left && grid_.onLeftPress != nullptr) grid_.onLeftPress();
  if (!left && grid_.onRightPress != nullptr) grid_.onRightPress();
  grid_.inHandler = false;
  ShowPending();
  if (!left) {
    // The pressed row is selected when the button comes up.
    grid_.rightPressedRow = item;
    return true;
  }
  // For a left press the handler has already run when the view selects the row.
  return false;  // the list view selects the pressed row
}

LRESULT CALLBACK Win32Toolkit::GridProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR self) {
  auto* toolkit = reinterpret_cast<Win32Toolkit*>(self);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (toolkit->HandleGridPress(message, lParam)) return 0;
      break;
    case WM_RBUTTONUP: {
      // Reads the row from the right press and resets it, so a button coming up with no press
      // before it selects nothing.
      const int item = std::exchange(toolkit->grid_.rightPressedRow, -1);
      // Checked again because the handler may have removed rows since the press.
      if (item >= 0 && item < toolkit->GridDataRows()) {
        ListView_SetItemState(view, item, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
      }
      return 0;
    }
    case WM_NOTIFY: {
      // Columns keep the widths the program gives them: the user cannot drag them.
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Both the wide and the narrow forms of the header's notifications are refused.
      if (header->code == HDN_BEGINTRACKW || header->code == HDN_BEGINTRACKA ||
          header->code == HDN_DIVIDERDBLCLICKW || header->code == HDN_DIVIDERDBLCLICKA) {
        return TRUE;
      }
      break;
    }
    case WM_NCDESTROY:
      // The subclass is removed as the view goes away.
      RemoveWindowSubclass(view, &Win32Toolkit::GridProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(view, message, wParam, lParam);
}

// A press on the header is a press on row 0: the handler runs, the grid does nothing more.
LRESULT CALLBACK Win32Toolkit::HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR self) {
  auto* toolkit = reinterpret_cast<Win32Toolkit*>(self);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // A press while busy, or during a handler, is swallowed without running anything.
      if (!toolkit->busy_ && !toolkit->grid_.inHandler) {
        const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
        toolkit->grid_.inHandler = true;
        if (left && toolkit->grid_.onLeftPress != nullptr) toolkit->grid_.onLeftPress();
        if (!left && toolkit->grid_.onRightPress != nullptr) toolkit->grid_.onRightPress();
        toolkit->grid_.inHandler = false;
        toolkit->ShowPending();
      }
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // no sizing cursor
      return TRUE;
    case WM_NCDESTROY:
      RemoveWindowSubclass(header, &Win32Toolkit::HeaderProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(header, message, wParam, lParam);
}

// The user id box refuses typed printable characters other than digits and '-'; control
// characters (editing keys, the clipboard shortcuts) pass, so pasted text is not filtered.
LRESULT CALLBACK Win32Toolkit::UserIdProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR) {
  // A refused character is swallowed before the edit box sees it.
  if (message == WM_CHAR && !AllowedInUserId(wParam)) return 0;
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &Win32Toolkit::UserIdProc, 1);
  return DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT CALLBACK Win32Toolkit::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before LoadWindow stores the toolkit get the default handling.
  auto* toolkit = reinterpret_cast<Win32Toolkit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (toolkit == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return toolkit->HandleMessage(window, message, wParam, lParam);
}

LRESULT Win32Toolkit::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const auto found = clickHandlers_.find(LOWORD(wParam));
      // The id is in the low word. Clicks on controls without a handler, and any click while busy,
      // are ignored.
      if (HIWORD(wParam) == BN_CLICKED && found != clickHandlers_.end() && !busy_) {
        found->second();
        ShowPending();
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Only the grid's requests for cell text are answered; every other notification gets the
      // default handling.
      if (header->hwndFrom == grid_.view && grid_.view != nullptr &&
          header->code == LVN_GETDISPINFOW) {
        FillGridLine(reinterpret_cast<NMLVDISPINFOW*>(header));
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels are drawn without a background of their own.
      const auto control = reinterpret_cast<HWND>(lParam);
      // Static controls that are not labels keep their default colours.
      if (std::find(labels_.begin(), labels_.end(), control) == labels_.end()) break;
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // A system colour brush, which stays the system's and is not deleted.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // Whatever runs ends: its waits return, and it shows nothing more.
      RequestStop();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // A flow that runs on reaches no control any more: every call on them becomes a no-op.
      window_ = nullptr;
      controls_.clear();
      labels_.clear();
      flowButtons_.clear();
      grid_ = Grid{};
      // Only the toolkit's destructor clears quitOnClose_, so closing the window by itself ends
      // the message loop.
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace singrove
