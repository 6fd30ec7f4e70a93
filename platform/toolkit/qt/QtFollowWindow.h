#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/FollowWindow.h"
#include "platform/toolkit/qt/QtTopLevelWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimeEdit;

namespace singrove {

class FollowTableModel;

// The follow window on Qt Widgets: a top-level window of its own, not modal, with the followed
// singers in a sortable table, the buttons that act on them and the schedule. Closing it asks the
// program first, unless the main window is gone (the program is ending); it deletes itself once
// closed.
class QtFollowWindow final : public QtTopLevelWindowOf<FollowWindowEvents>, public FollowWindow {
 public:
  QtFollowWindow(FollowWindowEvents* events, QWidget* mainWindow);
  ~QtFollowWindow() override;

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

 private:
  void Build();
  // The uids of the selected rows, in the table's order.
  std::vector<std::string> Selected() const;
  // The buttons that act on a selection follow it and the phase.
  void UpdateButtons();
  void ScheduleChanged();

  FollowPhase phase_ = FollowPhase::kIdle;
  FollowTableModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* unfollow_ = nullptr;
  QPushButton* sync_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QPushButton* openPage_ = nullptr;
  QCheckBox* daily_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QLabel* scheduleText_ = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace singrove
