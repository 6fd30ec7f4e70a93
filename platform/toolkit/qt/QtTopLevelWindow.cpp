/*
 * Implements what the program's top-level Qt windows share. Closing goes through closeEvent, which
 * asks MayClose unless the close is forced or the main window is gone, then stops the tick timer
 * and calls OnClosing. StartTicks drives OnTick from a timer the window owns. CloseNow forces a
 * close and deletes the object, so a caller must not touch it afterwards. The dialog helpers run
 * modal Qt dialogs.
 */
#include "platform/toolkit/qt/QtTopLevelWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "platform/toolkit/qt/QtText.h"

namespace singrove {
namespace {

constexpr int kTickMilliseconds = 100;

}  // namespace

QtTopLevelWindow::QtTopLevelWindow(QWidget* mainWindow, const QString& objectName,
                                   const QString& title)
    : mainWindow_(mainWindow) {
  setObjectName(objectName);
  // An accepted close schedules the object's deletion, so no one may keep a pointer to it that
  // outlives the window.
  setAttribute(Qt::WA_DeleteOnClose);
  // The program ends with the main window; this one does not keep it running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(title);
  setAccessibleName(title);
}

void QtTopLevelWindow::StartTicks() {
  tick_ = new QTimer(this);
  // The timer is a child of the window, so it is deleted with it.
  connect(tick_, &QTimer::timeout, this, [this] { OnTick(); });
  tick_->start(kTickMilliseconds);
}

void QtTopLevelWindow::BringForward() {
  show();
  raise();
  activateWindow();
}

void QtTopLevelWindow::CloseNow() {
  // Set before close(), so closeEvent accepts without asking MayClose.
  forced_ = true;
  close();
  // Deletes the object at once instead of waiting for the deferred deletion that the close
  // schedules.
  delete this;
}

bool QtTopLevelWindow::AskYesNo(const std::string& question) {
  // No is the default button, so pressing Enter answers no.
  return QMessageBox::question(this, windowTitle(), Utf8ToQString(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void QtTopLevelWindow::OpenWithSystem(const std::filesystem::path& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQString(path)));
}

std::optional<QString> QtTopLevelWindow::PickFolder(QWidget* parent, const QString& title,
                                                    const QString& start,
                                                    const QString& objectName) {
  QFileDialog dialog(parent, title, start);
  dialog.setObjectName(objectName);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Cancelling, or accepting with nothing selected, gives no folder.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Separators are turned into the platform's own, backslashes on Windows.
  return QDir::toNativeSeparators(dialog.selectedFiles().front());
}

void QtTopLevelWindow::closeEvent(QCloseEvent* event) {
  // Once the main window is closed the program ends, and what runs stops without a question.
  const bool ending = mainWindow_ == nullptr || !mainWindow_->isVisible();
  if (!forced_ && !ending && !MayClose()) {
    // Ignored: the window stays open and the hooks are not told anything.
    event->ignore();
    return;
  }
  event->accept();
  // The timer stops first, so no tick follows once OnClosing has run.
  if (tick_ != nullptr) tick_->stop();
  OnClosing();
}

}  // namespace singrove
