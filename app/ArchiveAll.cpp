#include "app/ArchiveAll.h"

#include <algorithm>

#include "app/ArchiveWindows.h"
#include "app/FlowGuard.h"
#include "app/MainWindow.h"
#include "platform/toolkit/Toolkit.h"
#include "service/Addresses.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

// A user id names a folder: what 编辑框2 lets a person type, with at least one digit.
bool IsUserId(const Text& text) {
  return IsTypableUserId(text) &&
         std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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
  if (!OpenArchiveWindow(uid)) toolkit.ShowMessage(Gbk("这里不能打开存档窗口"));
}

}  // namespace singrove
