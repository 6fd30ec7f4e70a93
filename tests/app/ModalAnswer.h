#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace singrove::test {

// Runs answer on the modal dialog of type T as soon as it shows; with a name, only on a shown one
// of that object name.
template <typename T>
void WhenShown(std::function<void(T*)> answer, std::optional<QString> name = std::nullopt) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, [poll, answer, name] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    if (name && (dialog->objectName() != *name || !dialog->isVisible())) return;
    poll->stop();
    poll->deleteLater();
    answer(dialog);
  });
  poll->start(10);
}

}  // namespace singrove::test
