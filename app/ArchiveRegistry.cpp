/*
 * Keeps pointers to the open controllers in a function-local vector that owns none of them. Each
 * controller removes itself and deletes itself in OnClosed. OpenArchiveWindow raises the window
 * already open for a uid, or else creates a controller and registers it once the toolkit has
 * opened its window.
 */
#include "app/ArchiveRegistry.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "app/ArchiveController.h"
#include "app/ArchiveWindows.h"
#include "platform/toolkit/Toolkit.h"

namespace singrove {
namespace {

std::vector<ArchiveController*>& Controllers() {
  static std::vector<ArchiveController*> controllers;
  return controllers;
}

}  // namespace

void ArchiveRegistry::Add(ArchiveController* controller) {
  Controllers().push_back(controller);
}

void ArchiveRegistry::Remove(ArchiveController* controller) {
  std::vector<ArchiveController*>& open = Controllers();
  open.erase(std::remove(open.begin(), open.end(), controller), open.end());
}

const std::vector<ArchiveController*>& ArchiveRegistry::Open() {
  return Controllers();
}

bool OpenArchiveWindow(const std::string& uid) {
  for (ArchiveController* open : Controllers()) {
    if (open->Uid() == uid && open->Window() != nullptr) {
      open->Window()->Raise();
      return true;
    }
  }
  Toolkit* toolkit = ActiveToolkit();
  if (toolkit == nullptr) return false;
  // The unique_ptr frees the controller if no window opens; it is released to the registry only
  // after Attach.
  auto controller = std::make_unique<ArchiveController>(uid);
  const ArchiveJobs jobs{.fewest = archive::kFewestJobs,
                         .most = archive::kMostJobs,
                         .proposed = archive::ArchiveOptions{}.jobs};
  ArchiveWindow* window = toolkit->OpenArchiveWindow(uid, jobs, controller.get());
  if (window == nullptr) return false;
  controller->Attach(window);
  ArchiveRegistry::Add(controller.release());
  return true;
}

void CloseArchiveWindows() {
  // Loops over a copy, so a controller that removes itself while its window closes does not
  // disturb the loop.
  const std::vector<ArchiveController*> open = Controllers();
  for (ArchiveController* controller : open) {
    controller->StopAndJoin();
    if (controller->Window() != nullptr) controller->Window()->Close();
  }
}

}  // namespace singrove
