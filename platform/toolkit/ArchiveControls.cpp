/*
 * Keeps the archive window's rules that do not depend on a toolkit: which buttons are enabled in
 * each phase, how paths convert to and from UTF-8 text, the folder to open, and the jobs number
 * the user typed.
 */
#include "platform/toolkit/ArchiveControls.h"

#include <algorithm>
#include <system_error>

#include "platform/files/LongPaths.h"
#include "platform/toolkit/ArchiveTexts.h"

namespace singrove {

ArchiveControlStates ArchiveControlsIn(ArchivePhase phase) {
  // In kPaused, for example, only resume and stop are enabled; settings change only while no run
  // is under way.
  const bool idle = phase == ArchivePhase::kReady || phase == ArchivePhase::kEnded;
  return {.start = idle,
          .pause = phase == ArchivePhase::kRunning,
          .resume = phase == ArchivePhase::kPaused,
          .stop = !idle,
          .settings = idle};
}

std::filesystem::path ArchivePathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ArchivePathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<std::filesystem::path> ArchiveFolderToShow(ArchiveWindow& window) {
  const std::string folder = window.Folder();
  std::error_code error;
  // A failure in absolute sets error, which skips creating the folder and leads to the summary
  // message below.
  const std::filesystem::path whole = std::filesystem::absolute(ArchivePathOf(folder), error);
  if (!folder.empty() && !error) std::filesystem::create_directories(SystemPath(whole), error);
  if (folder.empty() || error || !std::filesystem::is_directory(SystemPath(whole), error)) {
    window.SetSummary(ArchiveFolderUnopenedText(folder));
    return std::nullopt;
  }
  return whole;
}

int ArchiveJobsTyped(std::string_view typed, const ArchiveJobs& jobs) {
  // Four digits at most keep stoi within range. A sign, a space or any other character means no
  // number, so "-3" or "12a" gives the proposed count, while "0042" becomes 42 and is then
  // clamped.
  const bool number =
      !typed.empty() && typed.size() <= 4 &&
      std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!number) return jobs.proposed;
  return std::clamp(std::stoi(std::string(typed)), jobs.fewest, jobs.most);
}

}  // namespace singrove
