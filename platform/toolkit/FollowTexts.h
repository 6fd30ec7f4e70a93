#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/toolkit/FollowWindow.h"

namespace singrove {

// The follow window's words in UTF-8, and those the archive window gains for following, the same
// in every toolkit: each window shows these and keeps no text of its own for what the program
// tells it.

// The words on the windows' own controls; the accessible names are the same words without "…".
struct FollowWords {
  const char* title = "关注";
  const char* mainButton = "关注…";  // in the main window
  const char* table = "关注的歌手";
  const char* nameColumn = "歌手";
  const char* uidColumn = "Singroveuid";
  const char* folderColumn = "文件夹";
  const char* recordingsColumn = "作品";
  const char* lastSyncColumn = "上次同步";
  const char* stateColumn = "状态";
  const char* add = "添加…";
  const char* unfollow = "取消关注";
  const char* sync = "立即同步";
  const char* stop = "停止";
  const char* openFolder = "打开文件夹";
  const char* openPage = "打开目录页";
  const char* daily = "每天自动同步";
  const char* time = "时间";
  const char* scheduleLine = "定时同步";
  // The archive window's check box.
  const char* archiveFollow = "关注（定时同步）";
  // The row notes of a singer skipped because its folder is held.
  const char* heldByProgram = "正在被其他程序使用";
  const char* heldByWindow = "已在另一个窗口中保存";
  const char* waiting = "等待";
  // The questions and prompts.
  const char* askUid = "要关注的Singroveuid：";
  const char* chooseFolderTitle = "选择关注的歌手的文件夹";
  const char* askStopAndClose = "正在同步。停止同步并关闭窗口吗？（已下载的部分会保留）";
};
inline constexpr FollowWords kFollowWords{};

// The table's columns, in order, and what each cell says.
enum FollowColumn {
  kFollowName,
  kFollowUid,
  kFollowFolder,
  kFollowRecordings,
  kFollowLastSync,
  kFollowState,
  kFollowColumnCount
};
// The column's heading (FollowWords).
std::string FollowColumnTitle(int column);
// The cell's text: the name (the uid before any sync read one), the uid, the folder, the number of
// recordings, the last sync, the state.
std::string FollowCellText(const FollowRow& row, int column);

// The last sync column: "2026-01-31 08:00　新 3　失败 1　完成", or "从未同步".
std::string FollowLastSyncText(const FollowLastSync& last);
// A sync's status in words: "完成", "有失败", "列表不完整", "列表可疑", "文件夹被占用", "已中断".
std::string FollowStatusText(const std::string& status);
// The state column: "" idle, "等待", "同步中 3 / 10" (or "读取作品列表" before the listing), the
// note of a skipped row, "已同步" once its turn ended.
std::string FollowStateText(const FollowRow& row);
// Thousandths of the syncing row's recordings that ended, or -1 when the total is not known yet.
int FollowProgress(const FollowRow& row);
// "每 6 小时": an installed schedule of every N hours.
std::string FollowEveryText(int hours);
// The line beside the schedule's check box: the next run and how the last scheduled run ended,
// or the problem: "下次：2026-02-01 03:00　上次定时同步：2026-01-31 03:02 完成".
std::string FollowScheduleText(const FollowScheduleView& schedule);
// "03:00".
std::string FollowTimeText(int hour, int minute);
// The questions the program asks in the window.
std::string FollowUnfollowQuestion(const std::vector<std::string>& names);
std::string FollowGoneQuestion(const std::string& name, std::size_t count);
// What the summary line says when the uid typed is none, when the singer is followed already, and
// when the folder is another followed singer's.
std::string FollowNotUidText(const std::string& typed);
std::string FollowFolderTakenText(const std::string& otherUid);
// The summary of a sync that ended: "同步完成：2 位歌手，新 5 首，失败 1 首".
std::string FollowSyncSummary(std::size_t singers, std::size_t added, std::size_t failed,
                              bool stopped);

// Which controls take input in the phase: add, unfollow, sync, stop, the schedule.
struct FollowControlStates {
  bool add = false;
  bool unfollow = false;
  bool sync = false;
  bool stop = false;
  bool schedule = false;
};
FollowControlStates FollowControlsIn(FollowPhase phase);

}  // namespace singrove
