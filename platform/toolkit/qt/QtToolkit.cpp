/*
 * Implements the toolkit on Qt Widgets. The constructor makes the process's one QApplication, and
 * LoadWindow builds the main window from a WindowDescription; the other methods read and change
 * its controls by object name or through the one grid it kept. A group box becomes a container for
 * the controls after it that name it, so it must come before them. A watcher on the main window
 * turns its closing into a stop request, which ends running delays and keeps dialogs and messages
 * from showing; showing the window clears that request. ProcessPendingEvents and DelayWithEvents
 * let a running flow keep the window responsive without returning to the main loop.
 */
#include "platform/toolkit/qt/QtToolkit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "platform/events/EventHook.h"
#include "platform/toolkit/qt/QtArchiveWindow.h"
#include "platform/toolkit/qt/QtFollowWindow.h"
#include "platform/toolkit/qt/QtGrid.h"
#include "platform/toolkit/qt/QtText.h"
#include "platform/toolkit/qt/UserIdKeyFilter.h"

namespace singrove {
namespace {

// Qt's own dialogs and message boxes speak the window's language.
void LoadQtTranslations() {
  // The translator is parented to the application object, so it lives as long as it. When loading
  // fails, the translator is left uninstalled.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

// Does nothing when an application object exists, so constructing several toolkits still makes
// only one.
void MakeApplication() {
  if (QApplication::instance() != nullptr) return;
  // QApplication keeps references to argc and argv, so they are static: they must outlive the
  // application object, which lives until the process ends.
  static int argc = 1;
  static char name[] = "singrove-tool";
  static char* argv[] = {name, nullptr};
  // Kept for the whole process: widgets may outlive any one toolkit object.
  new QApplication(argc, argv);
  LoadQtTranslations();
  // The window's texts must show whole in their fixed widths: "Singroveuid：" has 65 pixels.
  // A CJK face at 11 pixels, narrowed a little, fits them all while staying readable.
  QFont font;
  // Families are tried in this order, so the first one installed on the system is used.
  font.setFamilies({"Noto Sans CJK SC", "Microsoft YaHei", "WenQuanYi Micro Hei"});
  font.setPixelSize(11);
  // 88 is a percentage of the face's normal width.
  font.setStretch(88);
  QApplication::setFont(font);
}

// Watches the main window: closing it asks every running flow to stop, and showing it again
// lets flows run.
class MainWindowWatcher final : public QObject {
 public:
  // onClose runs for each Close event the watched object receives, before the object itself
  // handles it.
  MainWindowWatcher(QObject* parent, std::function<void()> onClose)
      : QObject(parent), onClose_(std::move(onClose)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) onClose_();
    if (event->type() == QEvent::Show) ClearStopRequest();
    // The event is never filtered out: the window still handles its own close or show.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onClose_;
};

// Makes the widget for one described control as a child of container, which then owns it. It
// returns null for a save dialog and for any kind the switch does not name.
QWidget* MakeControl(const ControlDescription& control, QWidget* container) {
  const QString text = ToQString(control.text);
  switch (control.kind) {
    case ControlKind::GroupBox:
      return new QGroupBox(text, container);
    case ControlKind::Label:
      return new QLabel(text, container);
    case ControlKind::EditBox: {
      auto* edit = new QLineEdit(text, container);
      // Lifts QLineEdit's default limit of 32767 characters, so a pasted text is never cut.
      edit->setMaxLength(std::numeric_limits<int>::max());
      if (control.centred) edit->setAlignment(Qt::AlignCenter);
      // The filter is a child of the edit and is deleted with it.
      if (control.digitsAndMinusOnly) edit->installEventFilter(new UserIdKeyFilter(edit));
      return edit;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(text, container);
      // Copied into the lambda, so the connection holds its own handler.
      const EventHandler handler = control.onClicked;
      if (handler != nullptr)
        QObject::connect(button, &QPushButton::clicked, [handler] { handler(); });
      return button;
    }
    case ControlKind::Grid:
      return new QtGrid(control, container);
    case ControlKind::SaveDialog:
      return nullptr;  // made when it is shown
  }
  return nullptr;
}

}  // namespace

QtToolkit::QtToolkit() {
  MakeApplication();
}

QtToolkit::~QtToolkit() = default;

// Controls are made in description order. A control whose container names no group box seen so far
// goes onto the window itself: a label with container "g1" listed after group box "g1" goes inside
// it, one listed before goes onto the window. With several grids the last becomes grid_. onCreated
// runs after every control exists and before the window shows.
void QtToolkit::LoadWindow(const WindowDescription& window) {
  // A new window starts with no stop pending from an earlier flow.
  ClearStopRequest();
  // Replacing window_ deletes any earlier window with all its children; grid_ and the flow
  // buttons, being QPointers, then read as null.
  window_ = std::make_unique<QWidget>();
  window_->installEventFilter(
      new MainWindowWatcher(window_.get(), [this] { OnMainWindowClosed(); }));
  window_->setWindowTitle(ToQString(window.caption));
  window_->move(window.x, window.y);
  window_->setFixedSize(window.width, window.height);
  std::map<std::string, QWidget*, std::less<>> containers;
  for (const ControlDescription& control : window.controls) {
    const auto found = containers.find(control.container);
    QWidget* container = found == containers.end() ? window_.get() : found->second;
    if (control.kind == ControlKind::SaveDialog) {
      // Only the name is kept; ShowSaveDialog makes the dialog each time and gives it this object
      // name.
      saveDialogName_ = QString::fromStdString(control.name);
    }
    QWidget* widget = MakeControl(control, container);
    if (widget == nullptr) continue;
    widget->setObjectName(QString::fromStdString(control.name));
    widget->setAccessibleName(QString::fromStdString(control.accessibleName));
    widget->setAccessibleDescription(QString::fromStdString(control.accessibleDescription));
    widget->setGeometry(control.x, control.y, control.width, control.height);
    // Registered after its geometry is set, so later controls naming this group box are placed in
    // it at coordinates relative to it.
    if (control.kind == ControlKind::GroupBox) containers[control.name] = widget;
    if (control.kind == ControlKind::Grid) grid_ = static_cast<QtGrid*>(widget);
    // Only buttons with a handler count as flow buttons, the ones SetBusy disables while a flow
    // runs.
    if (control.kind == ControlKind::Button && control.onClicked != nullptr) {
      flowButtons_.emplace_back(static_cast<QPushButton*>(widget));
    }
  }
  if (window.onCreated != nullptr) window.onCreated();
  window_->show();
}

void QtToolkit::RunMessageLoop() {
  // Without a loaded window this returns at once instead of running a loop that nothing could end.
  if (window_ != nullptr) QApplication::exec();
}

void QtToolkit::SetCaption(std::string_view caption) {
  if (window_ != nullptr) window_->setWindowTitle(ToQString(caption));
}

// The edit is looked up by object name among all descendants of the window. The text is empty when
// there is no window or no such edit.
Text QtToolkit::ReadEditText(std::string_view editBoxName) {
  if (window_ == nullptr) return {};
  const auto* edit = window_->findChild<QLineEdit*>(
      QString::fromUtf8(editBoxName.data(), static_cast<qsizetype>(editBoxName.size())));
  return edit == nullptr ? Text() : FromQString(edit->text());
}

// Each grid method does nothing, or gives a neutral answer (0, empty text, -1), when no grid was
// described or the grid has been deleted.
void QtToolkit::GridSetRowCount(int count) {
  if (grid_ != nullptr) grid_->SetRows(count);
}

int QtToolkit::GridRowCount() {
  return grid_ == nullptr ? 0 : grid_->rowCount();
}

void QtToolkit::GridAddRow() {
  // Appends one row after the last.
  if (grid_ != nullptr) grid_->insertRow(grid_->rowCount());
}

void QtToolkit::GridSetCellText(int row, int column, std::string_view text) {
  if (grid_ != nullptr) grid_->SetCellText(row, column, ToQString(text));
}

Text QtToolkit::GridCellText(int row, int column) {
  if (grid_ == nullptr) return {};
  const QTableWidgetItem* cell = grid_->item(row, column);
  return cell == nullptr ? Text() : FromQString(cell->text());
}

int QtToolkit::GridCurrentRow() {
  return grid_ == nullptr ? -1 : grid_->CurrentRow();
}

void QtToolkit::GridSetColumnWidth(int column, int pixels) {
  if (grid_ != nullptr) grid_->SetColumnWidth(column, pixels);
}

// Returns false without showing anything when a stop is pending, and false when the user cancels.
// Otherwise the chosen path goes to chosenPath when one is given.
bool QtToolkit::ShowSaveDialog(const std::filesystem::path& fileName, std::string_view filter,
                               const std::filesystem::path& initialFolder,
                               std::filesystem::path* chosenPath) {
  if (StopRequested()) return false;
  QFileDialog dialog(window_.get());
  dialog.setObjectName(saveDialogName_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Uses Qt's own dialog widget instead of the platform's, so it carries saveDialogName_ as its
  // object name.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(ToQString(filter));
  dialog.setDirectory(PathToQString(initialFolder));
  dialog.selectFile(PathToQString(fileName));
  // The dialog itself lets a missing folder or an impossible name through; such a choice is
  // refused here, and the dialog shows again with what the user typed.
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no file in it counts as a cancel.
    if (chosen.isEmpty()) return false;
    std::filesystem::path path = ToPath(chosen.front());
    // An empty refusal accepts the path; any other text is shown as the warning.
    const Text refusal = SaveDialogRefusal(path);
    if (refusal.empty()) {
      if (chosenPath != nullptr) *chosenPath = std::move(path);
      return true;
    }
    // The warning is modal over the dialog; the next exec shows the dialog again with its state
    // kept.
    QMessageBox::warning(&dialog, dialog.windowTitle(), ToQString(refusal));
  }
}

void QtToolkit::ShowMessage(std::string_view text) {
  if (StopRequested()) return;
  // Built once in GBK, like every text this toolkit is given, then converted like any other.
  static const Text kTitle = Gbk("信息：");
  QMessageBox box(QMessageBox::NoIcon, ToQString(kTitle), ToQString(text), QMessageBox::Ok);
  box.exec();
}

void QtToolkit::ProcessPendingEvents() {
  // The flows ask for events after every item they read, hundreds of times for one list page,
  // and each handling repaints what changed since the last: the window would spend more time
  // painting than listing. Handling them at most every 10 ms keeps it as responsive to the eye.
  constexpr auto kEventInterval = std::chrono::milliseconds(10);
  const auto now = std::chrono::steady_clock::now();
  // The first call always handles events. For example, calls at 0, 4 and 12 ms handle events at 0
  // and 12 ms; the call at 4 ms returns at once.
  if (eventsHandled_ && now - *eventsHandled_ < kEventInterval) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Taken after handling, so the interval counts from the end of the last handling, not from its
  // start.
  eventsHandled_ = std::chrono::steady_clock::now();
}

void QtToolkit::DelayWithEvents(int milliseconds) {
  // There is nothing to wait for on a zero or negative delay, or while a stop is pending.
  if (milliseconds <= 0 || StopRequested()) return;
  // A local loop waits for events without spinning; it also ends when the application quits or
  // the main window closes.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  // Registered so OnMainWindowClosed can end this wait early; nested delays stack with the
  // innermost last.
  delays_.push_back(&loop);
  loop.exec();
  // Removed by address once the loop ends, whether the timer or a close ended it.
  delays_.erase(std::find(delays_.begin(), delays_.end(), &loop));
}

void QtToolkit::OnMainWindowClosed() {
  RequestStop();
  // RequestStop runs first, so each delay that returns finds the stop already requested.
  for (QEventLoop* delay : delays_) delay->quit();
}

void QtToolkit::SetBusy(bool busy) {
  // Flow buttons that were already deleted read as null through their QPointer and are skipped.
  for (const QPointer<QPushButton>& button : flowButtons_) {
    if (button != nullptr) button->setEnabled(!busy);
  }
  if (grid_ != nullptr) grid_->SetBusy(busy);
}

ArchiveWindow* QtToolkit::OpenArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                            ArchiveWindowEvents* events) {
  // Parented to the main window, so Qt deletes it with that window at the latest.
  auto* window = new QtArchiveWindow(uid, jobs, events, window_.get());
  window->show();
  return window;
}

FollowWindow* QtToolkit::OpenFollowWindow(FollowWindowEvents* events) {
  auto* window = new QtFollowWindow(events, window_.get());
  window->show();
  return window;
}

}  // namespace singrove
