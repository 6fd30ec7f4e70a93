#pragma once

#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <functional>
#include <string>
#include <utility>

namespace singrove {

// What every top-level window of the program on the system's own controls shares: the frame with
// its controls, a tick every 100 ms, the layout on every change of size, a smallest size, the
// question before closing (not asked once the main window is gone), and the window's end, after
// which the object deletes itself. A window of its own, handling its events through the thread's
// message loop; what it says to the program goes through the hooks below.
class TopLevelWindow {
 public:
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;

  HWND Window() const { return window_; }
  // Keyboard navigation between the controls for a message of this window; true when handled.
  bool HandleDialogMessage(MSG* message);

 protected:
  // mainWindow decides whether closing asks; font is the controls' font (kept by the caller);
  // smallest is the least size of the window the user can drag it to.
  TopLevelWindow(HWND mainWindow, HFONT font, POINT smallest);
  virtual ~TopLevelWindow();

  // Makes the hidden window of className (registered with RegisterProgramWindowClass) with a
  // client area of width × height and takes over its messages; false when the system cannot.
  bool MakeFrame(const wchar_t* className, const std::wstring& title, int width, int height);
  // Makes the child control id with the controls' font; null when the system cannot.
  HWND MakeControl(int id, const wchar_t* className, const std::wstring& text, DWORD style,
                   DWORD extended = 0);
  // Moves and sizes the control id (in pixels of the client area; negative sizes are none).
  void Place(int id, int x, int y, int width, int height) const;
  // Lets the user use the control id or not.
  void Enable(int id, bool enabled) const;
  // Lays the controls out, starts the ticks and shows the window.
  void ShowFrame();
  // Brings the window to the front, restored if minimized.
  void BringForward();
  // Destroys the window without asking; the object is gone once this returns.
  void DestroyFrame();
  // A yes-or-no question in a message box titled as the window; true for yes.
  bool AskYesNo(const std::wstring& question) const;
  // Opens a folder, a file or a page with the program the system has for it.
  void OpenWithSystem(const std::wstring& target) const;

  // The spacing of every window's layout, in pixels of the client area.
  static constexpr int kMargin = 9;
  static constexpr int kGap = 6;
  static constexpr int kLineHeight = 23;

  virtual void Layout(int width, int height) = 0;
  virtual void OnCommand(int id, int code) = 0;
  virtual LRESULT OnNotify(NMHDR* header) = 0;
  // Every 100 ms while the window is there.
  virtual void OnTick() = 0;
  // Whether the window may close when the user closes it.
  virtual bool MayClose() = 0;
  // The window is being destroyed: the program hears the last of it.
  virtual void OnDestroyed() = 0;
  // The window is gone; the object is deleted right after.
  virtual void OnGone() = 0;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnClose();

  HWND mainWindow_ = nullptr;
  POINT smallest_{};
  bool forced_ = false;
};

// A top-level window that tells events (with OnTick, OnCloseRequested and OnClosed) of its ticks,
// asks it before the user closes it and tells it the window closed, then tells onGone the window
// Self is gone. Self derives from it.
template <class Self, class Events>
class TopLevelWindowOf : public TopLevelWindow {
 protected:
  TopLevelWindowOf(Events* events, HWND mainWindow, HFONT font, POINT smallest,
                   std::function<void(Self*)> onGone)
      : TopLevelWindow(mainWindow, font, smallest), events_(events), onGone_(std::move(onGone)) {}

  void OnTick() override {
    if (events_ != nullptr) events_->OnTick();
  }
  bool MayClose() override { return events_ == nullptr || events_->OnCloseRequested(); }
  void OnDestroyed() override {
    if (Events* events = std::exchange(events_, nullptr)) events->OnClosed();
  }
  void OnGone() override {
    if (onGone_) onGone_(static_cast<Self*>(this));
  }

  // Null once the window is destroyed.
  Events* events_ = nullptr;

 private:
  std::function<void(Self*)> onGone_;
};

}  // namespace singrove
