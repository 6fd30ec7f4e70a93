#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/toolkit/Toolkit.h"

class QEventLoop;
class QPushButton;

namespace singrove {

class QtGrid;

// The toolkit on Qt 6 Widgets. Constructing it makes sure the application object exists (one per
// process, kept until the process ends). Every control gets its description's name as its Qt
// object name. Closing the main window requests a stop (RequestStop): the running flow ends, its
// delays return at once, and no dialog or message box shows any more.
class QtToolkit final : public Toolkit {
 public:
  QtToolkit();
  ~QtToolkit() override;
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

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
  // Handles the queued events, unless it handled them less than 10 ms ago.
  void ProcessPendingEvents() override;
  void DelayWithEvents(int milliseconds) override;
  void SetBusy(bool busy) override;
  ArchiveWindow* OpenArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                   ArchiveWindowEvents* events) override;
  FollowWindow* OpenFollowWindow(FollowWindowEvents* events) override;

  // The main window; null before LoadWindow.
  QWidget* Window() const { return window_.get(); }

 private:
  void OnMainWindowClosed();

  std::unique_ptr<QWidget> window_;
  QPointer<QtGrid> grid_;
  QString saveDialogName_;
  std::vector<QPointer<QPushButton>> flowButtons_;
  std::optional<std::chrono::steady_clock::time_point> eventsHandled_;  // by ProcessPendingEvents
  std::vector<QEventLoop*> delays_;  // the delays running, innermost last
};

}  // namespace singrove
