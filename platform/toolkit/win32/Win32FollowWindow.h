#pragma once

#include <windows.h>
// The common controls' header stands on the types of windows.h.
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/FollowWindow.h"
#include "platform/toolkit/win32/TopLevelWindow.h"

namespace singrove {

// The follow window on the system's own controls: a top-level window of its own, not modal, with
// a virtual report list view of the followed singers (sortable by every column, several rows
// selectable, the state column drawing a progress bar for the singer being synced), the buttons
// that add, unfollow, sync, stop and open, the daily schedule's check box and time with the line
// that says when it runs, and the summary line. A double press or Enter on a row opens it. It
// handles its own events through the thread's message loop; closing it asks the program first,
// unless the main window is gone. It deletes itself once its window is destroyed.
class Win32FollowWindow final : public FollowWindow,
                                public TopLevelWindowOf<Win32FollowWindow, FollowWindowEvents> {
 public:
  // The controls' ids, in the order they are made (a label comes before the box it names).
  enum Part : int {
    kTable = 300,
    kAdd,
    kUnfollow,
    kSync,
    kStop,
    kOpenFolder,
    kOpenPage,
    kDaily,
    kTimeLabel,
    kTime,
    kScheduleLine,
    kSummary,
  };
  enum Column : int {
    kNameColumn,
    kUidColumn,
    kFolderColumn,
    kRecordingsColumn,
    kLastSyncColumn,
    kStateColumn,
    kColumnCount,
  };

  // Opens and shows the window; null when the system cannot make it. mainWindow decides whether
  // closing asks; font is the controls' font (kept by the caller); onGone is told once the window
  // is destroyed, before the object is deleted.
  static Win32FollowWindow* Open(FollowWindowEvents* events, HWND mainWindow, HFONT font,
                                 std::function<void(Win32FollowWindow*)> onGone);

  void SetRows(const std::vector<FollowRow>& rows) override;
  void ChangeRow(const FollowRow& row) override;
  void SetPhase(FollowPhase phase) override;
  void SetSchedule(const FollowScheduleView& schedule) override;
  void SetSummary(const std::string& summary) override;
  bool Ask(const std::string& question) override;
  std::optional<std::string> AskText(const std::string& question,
                                     const std::string& proposed) override;
  std::optional<std::string> ChooseFolder(const std::string& proposed) override;
  void OpenPath(const std::string& path) override;
  void Raise() override;
  void Close() override;

  // The uid of the row shown at the table's line, or "".
  std::string UidAtLine(int line) const;

 private:
  Win32FollowWindow(FollowWindowEvents* events, HWND mainWindow, HFONT font,
                    std::function<void(Win32FollowWindow*)> onGone);
  ~Win32FollowWindow() override;
  bool Create();
  // Gives the controls whose text is not their name for screen readers their name.
  void NameControls();
  void MakeTable();
  void MakeTime();
  void Layout(int width, int height) override;
  void OnCommand(int id, int code) override;
  LRESULT OnNotify(NMHDR* header) override;
  LRESULT DrawTable(NMLVCUSTOMDRAW* draw) const;
  void FillCell(NMLVDISPINFOW* request) const;
  void ScheduleChanged();
  void OpenSelected();
  // The uids of the selected lines, in the order shown.
  std::vector<std::string> SelectedUids() const;
  // Puts the rows in the shown order with the rows of the selected uids selected.
  void ShowLines(const std::vector<std::string>& selected);
  void SortBy(int column);
  void UpdateButtons();

  bool quiet_ = false;  // the schedule's controls change without telling the program
  FollowPhase phase_ = FollowPhase::kIdle;
  std::vector<FollowRow> rows_;
  std::vector<std::size_t> lines_;  // the rows in the shown order
  int sortColumn_ = -1;
  bool ascending_ = true;
};

}  // namespace singrove
