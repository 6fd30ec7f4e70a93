/*
 * Keeps at most one follow window open. A function-local static pointer holds the open window's
 * controller, which owns itself once its window opens and is forgotten when that window closes.
 */
#include <memory>

#include "app/FollowController.h"
#include "app/FollowWindows.h"
#include "platform/toolkit/Toolkit.h"

namespace singrove {
namespace {

FollowController*& Open() {
  static FollowController* open = nullptr;
  return open;
}

}  // namespace

bool OpenFollowWindow() {
  // A second open raises the existing window instead of making a new controller.
  if (Open() != nullptr && Open()->Window() != nullptr) {
    Open()->Window()->Raise();
    return true;
  }
  Toolkit* toolkit = ActiveToolkit();
  if (toolkit == nullptr) return false;
  auto controller = std::make_unique<FollowController>();
  FollowWindow* window = toolkit->OpenFollowWindow(controller.get());
  // With no window, the unique_ptr still owns the controller and deletes it on return.
  if (window == nullptr) return false;
  Open() = controller.release();
  Open()->Attach(window);
  return true;
}

void CloseFollowWindow() {
  FollowController* open = Open();
  if (open == nullptr) return;
  // The sync is stopped and joined first, so the window closes with its sync ended and logged.
  open->StopAndJoin();
  if (open->Window() != nullptr) open->Window()->Close();
}

void ForgetFollowController(FollowController* controller) {
  if (Open() == controller) Open() = nullptr;
}

}  // namespace singrove
