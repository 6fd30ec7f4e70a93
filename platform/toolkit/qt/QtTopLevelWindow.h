#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

class QCloseEvent;
class QTimer;

namespace singrove {

// Names widget for the tests (objectName) and for screen readers; returns it.
template <typename T>
T* Named(T* widget, const char* objectName, const char* accessibleName,
         const char* description = nullptr) {
  widget->setObjectName(QString::fromLatin1(objectName));
  widget->setAccessibleName(QString::fromUtf8(accessibleName));
  if (description != nullptr) widget->setAccessibleDescription(QString::fromUtf8(description));
  return widget;
}

// What every top-level window of the program on Qt Widgets shares: a window of its own, not
// modal, that does not keep the program running, a tick every 100 ms, the question before closing
// (not asked once the main window is gone), and its end: it deletes itself once closed. What it
// says to the program goes through the hooks below.
class QtTopLevelWindow : public QWidget {
 protected:
  // mainWindow decides whether closing asks; objectName names the window for the tests, title
  // for the user and screen readers.
  QtTopLevelWindow(QWidget* mainWindow, const QString& objectName, const QString& title);

  // Starts the ticks.
  void StartTicks();
  // Shows the window in front.
  void BringForward();
  // Closes the window without asking; the object is gone once this returns.
  void CloseNow();
  // A yes-or-no question titled as the window; true for yes.
  bool AskYesNo(const std::string& question);
  // Opens a folder or a file with the program the system has for it.
  static void OpenWithSystem(const std::filesystem::path& path);
  // The folder the user chooses in a dialog over parent that starts at start; none when the
  // user cancels.
  static std::optional<QString> PickFolder(QWidget* parent, const QString& title,
                                           const QString& start, const QString& objectName = {});

  // Every 100 ms once StartTicks ran, until the window closes.
  virtual void OnTick() = 0;
  // Whether the window may close when the user closes it.
  virtual bool MayClose() = 0;
  // The window closes: the program hears the last of it.
  virtual void OnClosing() = 0;

  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> mainWindow_;
  QTimer* tick_ = nullptr;
  bool forced_ = false;
};

// A top-level window that tells events (with OnTick, OnCloseRequested and OnClosed) of its ticks,
// asks it before the user closes it and tells it once that the window closed.
template <class Events>
class QtTopLevelWindowOf : public QtTopLevelWindow {
 protected:
  QtTopLevelWindowOf(Events* events, QWidget* mainWindow, const QString& objectName,
                     const QString& title)
      : QtTopLevelWindow(mainWindow, objectName, title), events_(events) {}

  void OnTick() override {
    if (events_ != nullptr) events_->OnTick();
  }
  bool MayClose() override { return events_ == nullptr || events_->OnCloseRequested(); }
  void OnClosing() override { TellClosed(); }
  // Tells events that the window closed, unless it was told before.
  void TellClosed() {
    if (Events* events = std::exchange(events_, nullptr)) events->OnClosed();
  }

  // Null once the window closed.
  Events* events_ = nullptr;
};

}  // namespace singrove
