// Takes the README's picture of the archive window: the demo service on a free port, the main
// window, the archive window of a demo user archiving into a scratch folder, grabbed to a PNG file
// once the archive has run for a while.
//
//   QT_QPA_PLATFORM=offscreen archive_window_shot docs/archive-window.png [UID] [MILLISECONDS]
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/ArchiveAll.h"
#include "app/ArchiveController.h"
#include "app/MainWindow.h"
#include "app/Service.h"
#include "demo/DemoService.h"
#include "platform/toolkit/qt/QtToolkit.h"

int main(int argc, char** argv) {
  using namespace singrove;
  namespace fs = std::filesystem;
  if (argc < 2) {
    std::cerr << "usage: archive_window_shot FILE.png [UID] [MILLISECONDS]\n";
    return 2;
  }
  const std::string uid = argc > 2 ? argv[2] : "13000";
  const int afterMs = argc > 3 ? std::stoi(argv[3]) : 4000;
  DemoService demo;
  if (!demo.Start(0)) return 1;
  SetServiceHostForTests("127.0.0.1:" + std::to_string(demo.Port()));
  const fs::path folder =
      fs::temp_directory_path() / ("singrove-shot-" + std::to_string(::getpid())) / uid;

  QtToolkit toolkit;
  UseToolkit(&toolkit);
  toolkit.LoadWindow(MainWindowDescription());
  toolkit.Window()
      ->findChild<QLineEdit*>(QString::fromUtf8(kUserIdBox.data()))
      ->setText(QString::fromStdString(uid));
  OnArchiveAll();
  QWidget* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "archiveWindow") window = widget;
  }
  if (window == nullptr) return 1;
  window->resize(720, 560);
  window->findChild<QLineEdit*>("folder")->setText(QString::fromStdString(folder.string()));
  window->findChild<QPushButton*>("start")->click();

  QEventLoop loop;
  QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
  loop.exec();
  // The rows in progress in view.
  auto* table = window->findChild<QTableView*>("table");
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QModelIndex status = table->model()->index(row, 4);
    if (status.data().toString() == QStringLiteral("已保存")) continue;
    table->scrollTo(status, QAbstractItemView::PositionAtBottom);
    break;
  }
  const bool saved = window->grab().save(QString::fromLocal8Bit(argv[1]));
  ArchiveController::CloseAll();
  UseToolkit(nullptr);
  std::error_code ignored;
  fs::remove_all(folder.parent_path(), ignored);
  return saved ? 0 : 1;
}
