#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ArchiveTable.h"
#include "platform/toolkit/ArchiveWindow.h"
#include "platform/toolkit/win32/TopLevelWindow.h"

namespace singrove {

// The archive window on the system's own controls: a top-level window of its own, not modal, with
// the user id and profile title, the folder with buttons to choose and open it, the number of
// downloads at once, tags on or off, a filter on the title, a virtual report list view of
// the recordings (sortable by every column; the status column says how far a download got, on a
// bar while it downloads), the overall progress, the start, pause, resume, stop and retry buttons
// and the summary line; beside the heading the check box that follows the singer, and beside the
// folder's buttons one that opens its index page. It handles its own events through the thread's
// message loop; closing it asks the program first, unless the main window is gone. It deletes
// itself once its window is destroyed.
class Win32ArchiveWindow final : public ArchiveWindow,
                                 public TopLevelWindowOf<Win32ArchiveWindow, ArchiveWindowEvents> {
 public:
  // The controls' ids, in the order they are made (a label comes before the box it names).
  enum Part : int {
    kHeading = 200,
    kFolderLabel,
    kFolder,
    kChooseFolder,
    kOpenFolder,
    kJobsLabel,
    kJobs,
    kJobsSpin,
    kTags,
    kFilterLabel,
    kFilter,
    kTable,
    kOverallBar,
    kOverallText,
    kStart,
    kPause,
    kResume,
    kStop,
    kRetry,
    kSummary,
    kFollow,
    kOpenPage,
  };
  // The table's columns, those of ArchiveTable.h.
  enum Column : int {
    kTitleColumn = kArchiveTitle,
    kCommentsColumn = kArchiveComments,
    kPlaysColumn = kArchivePlays,
    kSizeColumn = kArchiveSize,
    kStatusColumn = kArchiveStatus,
  };

  // Opens and shows the window for uid, its folder DefaultArchiveFolder(uid) and its jobs as
  // proposed; null when the system cannot make it. mainWindow decides whether closing asks; font
  // is the controls' font (kept by the caller); onGone is told once the window is destroyed,
  // before the object is deleted.
  static Win32ArchiveWindow* Open(const std::string& uid, const ArchiveJobs& jobs,
                                  ArchiveWindowEvents* events, HWND mainWindow, HFONT font,
                                  std::function<void(Win32ArchiveWindow*)> onGone);

  void SetHeading(const std::string& uid, const std::string& profileTitle) override;
  std::string Folder() const override;
  void SetFolder(const std::string& folder) override;
  void AddRows(const std::vector<ArchiveRow>& rows) override;
  void ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) override;
  void ClearRows() override;
  void SetOverall(const ArchiveOverall& overall) override;
  void SetPhase(ArchivePhase phase) override;
  void SetSummary(const std::string& summary) override;
  bool Ask(const std::string& question) override;
  void SetChoices(const ArchiveChoices& choices) override;
  void SetFollowed(bool followed) override;
  void OpenPage(const std::string& page) override;
  void Raise() override;
  void Close() override;

  // The row (as added) shown at the table's line, or -1.
  int RowAtLine(int line) const;

 private:
  Win32ArchiveWindow(const ArchiveJobs& jobs, ArchiveWindowEvents* events, HWND mainWindow,
                     HFONT font, std::function<void(Win32ArchiveWindow*)> onGone);
  ~Win32ArchiveWindow() override;
  bool Create(const std::string& uid);
  void MakeTable();
  // Gives every control the name screen readers read for it in the Qt window.
  void NameControls();
  void Layout(int width, int height) override;
  void OnCommand(int id, int code) override;
  LRESULT OnNotify(NMHDR* header) override;
  // The folder, jobs and tags as the settings show them now.
  ArchiveChoices Choices() const;
  void Start();
  void ChooseFolder();
  void OpenFolder();
  void RetrySelected();
  void UpdateRetry();
  // The row (as added) of the selected line, or -1.
  int SelectedRow() const;
  // Rebuilds the lines from the filter and the sort, keeping the selected row selected.
  void ShowLines();
  void SortBy(int column);

  ArchivePhase phase_ = ArchivePhase::kReady;
  ArchiveJobs jobs_;
  ArchiveTable table_;
};

}  // namespace singrove
