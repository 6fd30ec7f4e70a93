#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// The archive window's rules for its controls, the same in every toolkit.

// Which controls take input: start, pause, resume and stop, and the settings (folder, its
// chooser, jobs, tags).
struct ArchiveControlStates {
  bool start = false;
  bool pause = false;
  bool resume = false;
  bool stop = false;
  bool settings = false;
};
ArchiveControlStates ArchiveControlsIn(ArchivePhase phase);

// A path from the window's UTF-8 text, and the window's text of a path.
std::filesystem::path ArchivePathOf(std::string_view utf8);
std::string ArchivePathText(const std::filesystem::path& path);

// The folder to show for the window's folder, as a whole path: made first, with the folders above
// it, when it is not there yet (a file manager asked for a missing folder only shows an error, and
// the archive would make it anyway). Nothing when the folder is empty or cannot be made; the
// window's summary then says so.
std::optional<std::filesystem::path> ArchiveFolderToShow(ArchiveWindow& window);

// The number typed into the jobs box held to the range; the proposed number when the box holds
// no number.
int ArchiveJobsTyped(std::string_view typed, const ArchiveJobs& jobs);

}  // namespace singrove
