#include "app/FollowWindows.h"

namespace singrove {

// This build has no archive engine, and so no sync and no follow window.
bool OpenFollowWindow() {
  return false;
}

void CloseFollowWindow() {}

}  // namespace singrove
