#pragma once

#include <filesystem>
#include <vector>

namespace singrove {

class ArchiveController;

// The archive windows open now, each with its controller (app/ArchiveWindows.h opens and closes
// them). Used on the user-interface thread only.
class ArchiveRegistry {
 public:
  static void Add(ArchiveController* controller);
  static void Remove(ArchiveController* controller);
  // The open controllers, in the order opened.
  static const std::vector<ArchiveController*>& Open();
};

}  // namespace singrove
