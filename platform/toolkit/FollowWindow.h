#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace singrove {

// The follow window as the program drives it: one window per program, beside the main window,
// with the followed singers as rows, the buttons that sync them, and the schedule of the syncs.
// Its texts are UTF-8; the window's own labels are FollowWords (FollowTexts.h).

// How the last sync of a singer ended, as the run log records it.
struct FollowLastSync {
  std::string when = {};    // the sync's end, local time "2026-01-31 08:00"; "" never synced
  std::size_t added = 0;    // recordings saved by it
  std::size_t failed = 0;   // recordings that failed in it
  std::string status = {};  // "ok", "failed", "incomplete", "suspicious", "locked", "interrupted"
};

// Where a row stands in the sync that runs now.
enum class FollowRowState {
  kIdle,     // no sync runs for it: the last sync shows
  kWaiting,  // 等待: its turn comes later in this sync
  kSyncing,  // a progress bar of done of total recordings
  kSkipped,  // the folder is held elsewhere; note says by whom
  kSynced,   // its turn in this sync ended; the last sync shows it
};

// One followed singer as the table shows it.
struct FollowRow {
  std::string uid = {};
  std::string name = {};       // the name the last sync read; "" when none did
  std::string folder = {};     // as a whole path
  std::size_t recordings = 0;  // audio files in the folder
  FollowLastSync last = {};
  FollowRowState state = FollowRowState::kIdle;
  std::size_t done = 0;   // kSyncing: recordings that ended
  std::size_t total = 0;  // kSyncing: recordings listed so far (0: the listing is being read)
  std::string note = {};  // kSkipped: "正在被其他程序使用" or "已在另一个窗口中保存"
};

// What the schedule part of the window shows.
struct FollowScheduleView {
  bool daily = false;  // the check box "每天自动同步"
  int hour = 3;        // the time box
  int minute = 0;
  int everyHours = 0;  // > 0: a schedule of every N hours is installed (shown as "每 N 小时")
  std::string nextRun = {};  // "2026-02-01 03:00"; "" when nothing is scheduled
  std::string lastRun = {};  // how the last scheduled sync ended, in words; "" when none ran
  std::string problem = {};  // why the schedule could not be installed or removed, in words
};

// Whether a sync runs; the window enables its buttons after it.
enum class FollowPhase { kIdle, kSyncing, kStopping };

// What the user does in the follow window; the program answers. Called on the user-interface
// thread. Rows are named by uid, which the list holds once.
class FollowWindowEvents {
 public:
  virtual ~FollowWindowEvents() = default;
  // "添加…": the program asks for the uid and the folder (FollowWindow::AskText, ChooseFolder).
  virtual void OnAdd() = 0;
  // "取消关注" with these rows selected (never empty).
  virtual void OnUnfollow(const std::vector<std::string>& uids) = 0;
  // "立即同步": the selected rows, or every row when none is selected (empty).
  virtual void OnSync(const std::vector<std::string>& uids) = 0;
  // "停止".
  virtual void OnStop() = 0;
  // "打开文件夹" and "打开目录页" for the selected row (the first one selected).
  virtual void OnOpenFolder(const std::string& uid) = 0;
  virtual void OnOpenPage(const std::string& uid) = 0;
  // A double press or Enter on the row.
  virtual void OnOpenRow(const std::string& uid) = 0;
  // The check box "每天自动同步" or its time changed: daily at hour:minute, or no schedule.
  virtual void OnScheduleChanged(bool daily, int hour, int minute) = 0;
  // Every tenth of a second or so while the window is open: the time to show what changed.
  virtual void OnTick() = 0;
  // The user asks to close the window; false keeps it open.
  virtual bool OnCloseRequested() = 0;
  // The window is gone; the events object is no longer called.
  virtual void OnClosed() = 0;
};

// The follow window.
class FollowWindow {
 public:
  virtual ~FollowWindow() = default;
  // The table becomes these rows (the order is the list's; the user may sort the view).
  virtual void SetRows(const std::vector<FollowRow>& rows) = 0;
  // The row of row.uid takes these values; nothing when no row has it.
  virtual void ChangeRow(const FollowRow& row) = 0;
  virtual void SetPhase(FollowPhase phase) = 0;
  virtual void SetSchedule(const FollowScheduleView& schedule) = 0;
  // The line under the table: what the last action did, or what went wrong.
  virtual void SetSummary(const std::string& summary) = 0;
  // Asks a yes-or-no question, modal to the follow window; true for yes.
  virtual bool Ask(const std::string& question) = 0;
  // Asks for a line of text, proposing one; nothing when cancelled.
  virtual std::optional<std::string> AskText(const std::string& question,
                                             const std::string& proposed) = 0;
  // Lets the user choose a folder, starting at proposed (a whole path); nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& proposed) = 0;
  // Shows the folder in the file manager, or opens the file (a page) in the default browser.
  virtual void OpenPath(const std::string& path) = 0;
  // Brings the window to the front.
  virtual void Raise() = 0;
  // Closes the window without asking (the program is ending); OnClosed follows.
  virtual void Close() = 0;
};

}  // namespace singrove
