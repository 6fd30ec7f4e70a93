// Takes the README's picture of the follow window: the demo service on a free port, three demo
// users followed into a scratch folder, the follow window syncing them, grabbed to a PNG file once
// the sync has run for a while.
//
//   QT_QPA_PLATFORM=offscreen follow_window_shot docs/follow-window.png [MILLISECONDS]
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <iostream>
#include <string>

#include "app/FollowWindows.h"
#include "app/MainWindow.h"
#include "bench/FollowDemo.h"
#include "platform/toolkit/qt/QtToolkit.h"

int main(int argc, char** argv) {
  using namespace singrove;
  if (argc < 2) {
    std::cerr << "usage: follow_window_shot FILE.png [MILLISECONDS]\n";
    return 2;
  }
  const int afterMs = argc > 2 ? std::stoi(argv[2]) : 5000;
  const bench::FollowDemo demo({"10037", "10016", "13000"});
  if (!demo.Ready()) return 1;
  QtToolkit toolkit;
  UseToolkit(&toolkit);
  toolkit.LoadWindow(MainWindowDescription());
  if (!OpenFollowWindow()) return 1;
  QWidget* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "followWindow") window = widget;
  }
  if (window == nullptr) return 1;
  window->resize(860, 300);
  window->findChild<QPushButton*>("sync")->click();
  QEventLoop loop;
  QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
  loop.exec();
  const bool saved = window->grab().save(QString::fromLocal8Bit(argv[1]));
  CloseFollowWindow();
  UseToolkit(nullptr);
  return saved ? 0 : 1;
}
