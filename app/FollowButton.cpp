/*
 * Opens the follow window from its button unless FlowGuard refuses; a failure shows a message.
 */
#include "app/FlowGuard.h"
#include "app/FollowWindows.h"
#include "platform/toolkit/Toolkit.h"
#include "text/Gbk.h"

namespace singrove {

void OnFollowButton() {
  const FlowGuard guard;
  if (guard.Refused()) return;
  if (!OpenFollowWindow()) ActiveToolkit()->ShowMessage(Gbk("这里不能打开关注窗口"));
}

}  // namespace singrove
