#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace singrove::test {

// Runs answer on the modal dialog of type T as soon as it shows.
template <typename T>
void WhenShown(std::function<void(T*)> answer) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    poll->stop();
    poll->deleteLater();
    answer(dialog);
  });
  poll->start(10);
}

}  // namespace singrove::test
