#include "app/ArchiveAll.h"

#include <algorithm>

#include "app/ArchiveController.h"
#include "app/FlowGuard.h"
#include "app/MainWindow.h"
#include "platform/toolkit/Toolkit.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

// A user id names a folder: digits and the minus sign only, and at least one digit.
bool IsUserId(const Text& text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::all_of(text.begin(), text.end(), [&](char c) { return digit(c) || c == '-'; }) &&
         std::any_of(text.begin(), text.end(), digit);
}

}  // namespace

void OnArchiveAll() {
  const FlowGuard guard;
  if (guard.Refused()) return;
  Toolkit& toolkit = *ActiveToolkit();
  const Text uid = toolkit.ReadEditText(kUserIdBox);
  if (uid.empty()) {
    toolkit.ShowMessage(Gbk("请先输入Singroveuid"));
    return;
  }
  if (!IsUserId(uid)) {
    toolkit.ShowMessage(Gbk("Singroveuid只能是数字"));
    return;
  }
  if (!ArchiveController::Open(uid)) toolkit.ShowMessage(Gbk("这里不能打开存档窗口"));
}

}  // namespace singrove
