#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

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

}  // namespace singrove::test
