/*
 * Shows the main window on the given toolkit and runs its loop; afterwards the follow and archive
 * windows close and the toolkit is unset.
 */
#include "app/ProgramStart.h"

#include <cstdlib>

#include "app/ArchiveWindows.h"
#include "app/FollowWindows.h"
#include "app/Globals.h"
#include "app/MainWindow.h"

namespace singrove {

int ProgramStart(Toolkit& toolkit) {
  UseToolkit(&toolkit);
  gTitles.clear();
  gShareUrls.clear();
  gCommentCounts.clear();
  gPlayCounts.clear();
  // Static, so ReleaseGlobals is registered once however often this runs.
  static const bool kReleaseRegistered = std::atexit(ReleaseGlobals) == 0;
  (void)kReleaseRegistered;
  toolkit.LoadWindow(MainWindowDescription());
  toolkit.RunMessageLoop();
  CloseFollowWindow();
  CloseArchiveWindows();
  UseToolkit(nullptr);
  return 0;
}

}  // namespace singrove
