/*
 * Gives each top-level window its frame, its child controls and its message handling, and leaves
 * layout, commands, notifications, ticks and the closing question to derived classes. MakeFrame
 * creates the window and points its procedure at WindowProc. WindowProc finds the object through
 * GWLP_USERDATA and passes each message to HandleMessage, which calls the virtual hooks. MakeFrame
 * must come before MakeControl and ShowFrame, which both work on window_. Once the frame exists
 * the object owns itself: WM_NCDESTROY clears window_, calls OnGone and deletes the object.
 */
#include "platform/toolkit/win32/TopLevelWindow.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "platform/toolkit/win32/Win32Text.h"

namespace singrove {
namespace {

// Timer id shared by SetTimer and KillTimer; WM_TIMER for any other id is ignored.
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 100;

}  // namespace

TopLevelWindow::TopLevelWindow(HWND mainWindow, HFONT font, POINT smallest)
    : font_(font), mainWindow_(mainWindow), smallest_(smallest) {}

TopLevelWindow::~TopLevelWindow() = default;

bool TopLevelWindow::MakeFrame(const wchar_t* className, const std::wstring& title, int width,
                               int height) {
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT frame{0, 0, width, height};
  // Grows a client-size rectangle to the outer size for this style, so the client area comes out
  // at width × height.
  AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_CONTROLPARENT);
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, className, title.c_str(), kStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return false;
  // Set before the procedure is swapped, so WindowProc finds the object from its first message.
  // Messages sent while CreateWindowExW ran went to the class's own procedure.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TopLevelWindow::WindowProc));
  return true;
}

HWND TopLevelWindow::MakeControl(int id, const wchar_t* className, const std::wstring& text,
                                 DWORD style, DWORD extended) {
  // A child's id travels in the menu parameter. The control has size 0 until Layout places it.
  HWND made = CreateWindowExW(extended, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                              0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (made != nullptr && font_ != nullptr) {
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  return made;
}

void TopLevelWindow::Place(int id, int x, int y, int width, int height) const {
  // When the client area is smaller than the layout, sizes go negative, for example at the 0 × 0 a
  // minimized window reports; clamping turns them into 0. Nothing is repainted here, so the
  // caller's layout invalidates afterwards.
  MoveWindow(GetDlgItem(window_, id), x, y, std::max(width, 0), std::max(height, 0), FALSE);
}

void TopLevelWindow::Enable(int id, bool enabled) const {
  EnableWindow(GetDlgItem(window_, id), enabled ? TRUE : FALSE);
}

void TopLevelWindow::ShowFrame() {
  RECT client;
  GetClientRect(window_, &client);
  // Lays out from the real client size before the window is first shown.
  Layout(client.right, client.bottom);
  SetTimer(window_, kTickTimer, kTickMilliseconds, nullptr);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void TopLevelWindow::BringForward() {
  // Restores first, because SW_SHOW alone leaves a minimized window minimized.
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
}

void TopLevelWindow::DestroyFrame() {
  forced_ = true;
  // DestroyWindow reaches WM_NCDESTROY, which deletes this object, so no member may be used after
  // this call.
  DestroyWindow(window_);
}

bool TopLevelWindow::AskYesNo(const std::wstring& question) const {
  const std::wstring title = win32::WindowTextOf(window_);
  // MB_DEFBUTTON2 makes No the default, so pressing Enter does not confirm.
  return MessageBoxW(window_, question.c_str(), title.c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TopLevelWindow::OpenWithSystem(const std::wstring& target) const {
  ShellExecuteW(window_, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool TopLevelWindow::HandleDialogMessage(MSG* message) {
  if (window_ == nullptr || message->hwnd == nullptr) return false;
  // Only messages for this window or its descendants go to IsDialogMessageW; for every other
  // message this returns false and the caller dispatches it.
  if (message->hwnd != window_ && !IsChild(window_, message->hwnd)) return false;
  return IsDialogMessageW(window_, message) != FALSE;
}

void TopLevelWindow::OnClose() {
  // Once the main window is closed the program ends, and what runs stops without a question.
  const bool ending =
      mainWindow_ == nullptr || !IsWindow(mainWindow_) || !IsWindowVisible(mainWindow_);
  // A missing or hidden main window means the program is ending, so MayClose is not asked; forced_
  // also skips the question.
  if (!forced_ && !ending && !MayClose()) return;
  DestroyWindow(window_);
}

LRESULT CALLBACK TopLevelWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  auto* self = reinterpret_cast<TopLevelWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Null before MakeFrame sets the user data and after WM_NCDESTROY clears it.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT TopLevelWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
      if (wParam == kTickTimer) OnTick();
      return 0;
    case WM_SIZE:
      Layout(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_GETMINMAXINFO:
      // The user cannot drag the whole window smaller than smallest_.
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = smallest_;
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      // The timer stops before OnDestroyed, so no tick arrives after the program has heard the
      // last of the window.
      KillTimer(window_, kTickTimer);
      OnDestroyed();
      return 0;
    case WM_NCDESTROY: {
      // window_ is cleared and the user data zeroed first, so later messages fall to
      // DefWindowProcW and Window() returns null.
      HWND window = std::exchange(window_, nullptr);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      OnGone();
      // Nothing after this line may touch a member; the default processing uses the local handle.
      delete this;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace singrove
