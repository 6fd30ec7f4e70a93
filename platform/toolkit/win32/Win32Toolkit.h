#pragma once

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/win32/Win32ArchiveWindow.h"
#include "platform/toolkit/win32/Win32FollowWindow.h"

namespace singrove {

// The toolkit on the system's own controls: a top-level window whose client area has the
// described size, group boxes, static labels drawn without background, edit boxes, push buttons
// and a virtual report-mode list view as the grid (its header is row 0; the cells stay here). All
// controls are children of the main window, placed at their container's position plus their own.
// Closing the main window requests a stop (RequestStop): the running flow ends, its delays return
// at once, and no dialog or message box shows any more. Archive windows (Win32ArchiveWindow) are
// top-level windows of their own that the toolkit closes when it goes, and so is the follow window
// (Win32FollowWindow).
class Win32Toolkit final : public Toolkit {
 public:
  Win32Toolkit();
  ~Win32Toolkit() override;
  Win32Toolkit(const Win32Toolkit&) = delete;
  Win32Toolkit& operator=(const Win32Toolkit&) = delete;

  void LoadWindow(const WindowDescription& window) override;
  void RunMessageLoop() override;
  void SetCaption(std::string_view caption) override;
  Text ReadEditText(std::string_view editBoxName) override;
  void GridSetRowCount(int count) override;
  int GridRowCount() override;
  void GridAddRow() override;
  void GridSetCellText(int row, int column, std::string_view text) override;
  Text GridCellText(int row, int column) override;
  int GridCurrentRow() override;
  void GridSetColumnWidth(int column, int pixels) override;
  bool ShowSaveDialog(const std::filesystem::path& fileName, std::string_view filter,
                      const std::filesystem::path& initialFolder,
                      std::filesystem::path* chosenPath) override;
  void ShowMessage(std::string_view text) override;
  void ProcessPendingEvents() override;
  void DelayWithEvents(int milliseconds) override;
  void SetBusy(bool busy) override;
  ArchiveWindow* OpenArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                   ArchiveWindowEvents* events) override;
  FollowWindow* OpenFollowWindow(FollowWindowEvents* events) override;

  // The main window; null before LoadWindow and once it is closed.
  HWND MainWindow() const { return window_; }
  // The window of the control of that name; null when there is none.
  HWND ControlWindow(std::string_view name) const;
  // The archive windows open now, oldest first.
  const std::vector<Win32ArchiveWindow*>& ArchiveWindows() const { return archiveWindows_; }
  // The follow window open now, or null.
  Win32FollowWindow* OpenedFollowWindow() const { return followWindow_; }

 private:
  struct Grid {
    HWND view = nullptr;
    int columns = 0;
    EventHandler onLeftPress = nullptr;
    EventHandler onRightPress = nullptr;
    int rightPressedRow = -1;
    bool inHandler = false;
    std::vector<std::vector<std::wstring>> cells;  // the data rows' cells
    int shownRows = 0;                             // the lines the view knows of
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GridProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK UserIdProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool HandleGridPress(UINT message, LPARAM lParam);
  HWND MakeControl(const ControlDescription& control, int x, int y, int id);
  void MakeGrid(HWND view, const ControlDescription& control);
  int GridDataRows() const;
  void DispatchQueued();
  // Keyboard navigation between the controls of the window the message is for; true when done.
  bool HandleDialogMessage(MSG* message);
  // The caption and the grid's new rows show when the window next handles its events or a handler
  // returns: a listing changes them for every row, and each change would redo the caption's and
  // the list view's layout.
  void ShowPending();
  // Answers the list view's request for the text of one cell.
  void FillGridLine(NMLVDISPINFOW* request) const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::map<std::string, HWND, std::less<>> controls_;
  std::map<int, EventHandler> clickHandlers_;
  std::vector<HWND> flowButtons_;
  std::vector<HWND> labels_;
  Grid grid_;
  bool busy_ = false;
  std::optional<std::wstring> pendingCaption_;
  std::vector<Win32ArchiveWindow*> archiveWindows_;
  Win32FollowWindow* followWindow_ = nullptr;
  bool quitOnClose_ = true;
  std::optional<std::chrono::steady_clock::time_point> eventsHandled_;
};

}  // namespace singrove
