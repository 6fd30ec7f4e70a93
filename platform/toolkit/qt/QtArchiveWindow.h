#pragma once

#include <string>

#include "platform/toolkit/ArchiveWindow.h"
#include "platform/toolkit/qt/QtTopLevelWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace singrove {

class ArchiveTableModel;
class ArchiveTableProxy;
class FlatProgressBar;

// The archive window on Qt Widgets: a top-level window of its own, not modal. Its table is a
// model behind a sorting and filtering proxy; the program's changes reach the view through the
// model's signals. Closing it asks the program first, unless the main window is gone (the program
// is ending); it deletes itself once closed.
class QtArchiveWindow final : public QtTopLevelWindowOf<ArchiveWindowEvents>, public ArchiveWindow {
 public:
  QtArchiveWindow(const std::string& uid, const ArchiveJobs& jobs, ArchiveWindowEvents* events,
                  QWidget* mainWindow);
  ~QtArchiveWindow() override;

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

 private:
  void Build(const ArchiveJobs& jobs);
  void ChooseFolder();
  void OpenFolder();
  void Start();
  ArchiveChoices Choices() const;
  void RetrySelected();
  // The retry button follows the selected row: enabled for a failed one.
  void UpdateRetry();

  ArchivePhase phase_ = ArchivePhase::kReady;
  ArchiveTableModel* model_ = nullptr;
  ArchiveTableProxy* proxy_ = nullptr;
  QLabel* heading_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* chooseFolder_ = nullptr;
  QPushButton* openFolder_ = nullptr;
  QPushButton* openPage_ = nullptr;
  QCheckBox* follow_ = nullptr;
  QSpinBox* jobs_ = nullptr;
  QCheckBox* tags_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTableView* table_ = nullptr;
  FlatProgressBar* overallBar_ = nullptr;
  QLabel* overallText_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* resume_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* retry_ = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace singrove
