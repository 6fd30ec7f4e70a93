#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/ProgramStart.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/qt/QtToolkit.h"

namespace singrove::test {

// The shown top-level window of that object name, or null.
inline QWidget* ShownWindow(const char* objectName) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String(objectName) && widget->isVisible()) return widget;
  }
  return nullptr;
}

// The child name of the shown top-level window windowName, or null.
template <typename T>
T* PartOf(const char* windowName, const char* name) {
  QWidget* window = ShownWindow(windowName);
  return window == nullptr ? nullptr : window->findChild<T*>(QString::fromLatin1(name));
}

// Starts the main window on qt as the program starts it, then shows it again with qt in use, for
// a test to drive.
inline void StartMainWindow(QtToolkit& qt) {
  UseToolkit(nullptr);
  // The message loop ends at once: the window is closed by the first event it handles.
  QTimer::singleShot(0, [&qt] { qt.Window()->close(); });
  ASSERT_EQ(ProgramStart(qt), 0);
  UseToolkit(&qt);
  qt.Window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(qt.Window()));
}

}  // namespace singrove::test
