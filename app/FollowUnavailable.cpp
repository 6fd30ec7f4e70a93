#include "app/FollowWindows.h"

namespace singrove {

// This build has no follow window yet.
bool OpenFollowWindow() {
  return false;
}

void CloseFollowWindow() {}

}  // namespace singrove
