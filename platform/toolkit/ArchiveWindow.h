#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace singrove {

// The archive window as the program drives it: a window of its own beside the main window that
// shows one archive run. Its texts are UTF-8 (titles and folders come from the archive, not from
// pages); the window's own labels are the toolkit's.

// Where one recording of the table is, as the status column shows it.
enum class ArchiveRowStatus {
  kQueued,       // listed, waiting for its turn
  kResolving,    // its song page is being read
  kWaiting,      // waiting for a free download
  kDownloading,  // a progress bar of received of size
  kRetrying,     // a request failed and is made again after a wait
  kSaved,        // 已保存
  kPresent,      // 已存在
  kFailed,       // 失败：reason
  kStopped,      // stopped; its partial download is kept
  kGone,         // 已下架: archived before, no longer listed
};

// One row of the table.
struct ArchiveRow {
  std::string title;
  std::int64_t comments = 0;
  std::int64_t plays = 0;
  std::optional<std::uint64_t> size{};  // the audio's size, once known
  ArchiveRowStatus status = ArchiveRowStatus::kQueued;
  std::uint64_t received = 0;  // bytes held while downloading
  std::string reason;          // why it failed
};

// The overall progress line.
struct ArchiveOverall {
  std::size_t done = 0;   // rows that ended
  std::size_t total = 0;  // rows listed so far (the announced works while the listing runs)
  std::uint64_t bytes = 0;
  double bytesPerSecond = 0;
  std::optional<std::int64_t> secondsLeft{};
};

// What the run is doing; the window enables its buttons after it.
enum class ArchivePhase { kReady, kRunning, kPaused, kEnded };

// How many downloads may run at once, as the archive engine allows them, and how many the window
// proposes.
struct ArchiveJobs {
  int fewest = 0;
  int most = 0;
  int proposed = 0;
};

// What the user chose before pressing start.
struct ArchiveChoices {
  std::string folder;
  int jobs = 0;  // within the window's ArchiveJobs
  bool tags = true;
};

// What the user does in the archive window; the program answers. Called on the user-interface
// thread.
class ArchiveWindowEvents {
 public:
  virtual ~ArchiveWindowEvents() = default;
  virtual void OnStart(const ArchiveChoices& choices) = 0;
  virtual void OnPause() = 0;
  virtual void OnResume() = 0;
  virtual void OnStop() = 0;
  virtual void OnRetry(std::size_t row) = 0;
  // The check box "关注（定时同步）" changed: the singer with the choices as they are now is to be
  // followed (followed) or no longer followed.
  virtual void OnFollowChanged(bool followed, const ArchiveChoices& choices) {
    static_cast<void>(followed);
    static_cast<void>(choices);
  }
  // "打开目录页" with the folder as it is now: the program makes the page when missing and opens it
  // (ArchiveWindow::OpenPage).
  virtual void OnOpenPage(const std::string& folder) { static_cast<void>(folder); }
  // Every tenth of a second or so while the window is open: the time to show what changed.
  virtual void OnTick() = 0;
  // The user asks to close the window; false keeps it open.
  virtual bool OnCloseRequested() = 0;
  // The window is gone; the events object is no longer called.
  virtual void OnClosed() = 0;
};

// The archive window. Rows are added at the end and change in place; the table is never rebuilt.
class ArchiveWindow {
 public:
  virtual ~ArchiveWindow() = default;
  // The user id and the profile page's title.
  virtual void SetHeading(const std::string& uid, const std::string& profileTitle) = 0;
  virtual std::string Folder() const = 0;
  virtual void SetFolder(const std::string& folder) = 0;
  // Appends rows after the last.
  virtual void AddRows(const std::vector<ArchiveRow>& rows) = 0;
  // Rows first, first + 1, ... take the given values.
  virtual void ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) = 0;
  // Removes every row (a new run in the window).
  virtual void ClearRows() = 0;
  virtual void SetOverall(const ArchiveOverall& overall) = 0;
  virtual void SetPhase(ArchivePhase phase) = 0;
  // The line under the table: the summary when the run ends, or what went wrong.
  virtual void SetSummary(const std::string& summary) = 0;
  // Asks a yes-or-no question, modal to the archive window; true for yes.
  virtual bool Ask(const std::string& question) = 0;
  // The folder, jobs and tags the settings show (a followed singer's, when opened from the follow
  // window); jobs is held to the window's range.
  virtual void SetChoices(const ArchiveChoices& choices) { SetFolder(choices.folder); }
  // The check box "关注（定时同步）" shows followed, without telling OnFollowChanged.
  virtual void SetFollowed(bool followed) { static_cast<void>(followed); }
  // Opens the page (a whole path to the folder's index.html) in the default browser.
  virtual void OpenPage(const std::string& page) { static_cast<void>(page); }
  // Brings the window to the front.
  virtual void Raise() = 0;
  // Closes the window without asking (the program is ending); OnClosed follows.
  virtual void Close() = 0;
};

}  // namespace singrove
