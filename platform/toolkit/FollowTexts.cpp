/*
 * Turns the follow window's data into the UTF-8 texts that every toolkit shows, so the windows
 * keep no wording of their own. A cell's text is chosen by column and passes through the last-sync
 * and state formatters, and the last-sync text in turn uses the status wording. The schedule line
 * reuses the every-N-hours text. Unknown columns and states give "", and an unknown status is
 * shown as stored. The enabled controls are derived from the sync phase alone.
 */
#include "platform/toolkit/FollowTexts.h"

#include <algorithm>
#include <cstdio>

namespace singrove {

std::string FollowStatusText(const std::string& status) {
  if (status == "ok") return "完成";
  if (status == "failed") return "有失败";
  if (status == "incomplete") return "列表不完整";
  if (status == "suspicious") return "列表可疑";
  if (status == "locked") return "文件夹被占用";
  if (status == "interrupted") return "已中断";
  // A status with no wording of its own still shows, as its raw value, instead of a blank.
  return status;
}

std::string FollowColumnTitle(int column) {
  // Indexed by FollowColumn, so this order must match the enum's and hold exactly
  // kFollowColumnCount titles.
  static constexpr const char* kTitles[] = {
      kFollowWords.nameColumn,       kFollowWords.uidColumn,      kFollowWords.folderColumn,
      kFollowWords.recordingsColumn, kFollowWords.lastSyncColumn, kFollowWords.stateColumn};
  // A negative column, or one at or past the count, gets "".
  return column >= 0 && column < kFollowColumnCount ? kTitles[column] : "";
}

std::string FollowCellText(const FollowRow& row, int column) {
  switch (column) {
    case kFollowName:
      // A row whose name no sync has read yet shows its uid in the name column as well.
      return row.name.empty() ? row.uid : row.name;
    case kFollowUid:
      return row.uid;
    case kFollowFolder:
      return row.folder;
    case kFollowRecordings:
      return std::to_string(row.recordings);
    case kFollowLastSync:
      return FollowLastSyncText(row.last);
    case kFollowState:
      return FollowStateText(row);
    default:
      return {};
  }
}

std::string FollowLastSyncText(const FollowLastSync& last) {
  if (last.when.empty()) return "从未同步";
  // For example, when "2026-01-31 08:00" with added 3 starts the text, a failure count is appended
  // only when above 0 and the status wording only when a status is stored; the parts are separated
  // by full-width spaces.
  std::string text = last.when + "　新 " + std::to_string(last.added);
  if (last.failed > 0) text += "　失败 " + std::to_string(last.failed);
  if (!last.status.empty()) text += "　" + FollowStatusText(last.status);
  return text;
}

int FollowProgress(const FollowRow& row) {
  if (row.state != FollowRowState::kSyncing || row.total == 0) return -1;
  // Checking for total 0 first avoids the division by zero. For example, 3 done of 10 gives 300;
  // the result is capped at 1000 in case done exceeds total.
  return static_cast<int>(std::min<std::size_t>(row.done * 1000 / row.total, 1000));
}

std::string FollowStateText(const FollowRow& row) {
  switch (row.state) {
    case FollowRowState::kIdle:
      return {};
    case FollowRowState::kWaiting:
      return kFollowWords.waiting;
    case FollowRowState::kSyncing:
      // A total of 0 means the work listing is still being read, so no counts are shown.
      if (row.total == 0) return "读取作品列表";
      return "同步中 " + std::to_string(row.done) + " / " + std::to_string(row.total);
    case FollowRowState::kSkipped:
      return row.note;
    case FollowRowState::kSynced:
      return row.note.empty() ? "已同步" : row.note;
  }
  // Reached only for a value outside the enumerators.
  return {};
}

std::string FollowEveryText(int hours) {
  return "每 " + std::to_string(hours) + " 小时";
}

std::string FollowTimeText(int hour, int minute) {
  char text[16];
  // Both fields are zero-padded to two digits, so 3 and 5 give "03:05".
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

std::string FollowScheduleText(const FollowScheduleView& schedule) {
  // A problem replaces the whole line, hiding both the next and the last run.
  if (!schedule.problem.empty()) return "不能设置定时同步：" + schedule.problem;
  std::string text;
  if (schedule.everyHours > 0) text = "已设置" + FollowEveryText(schedule.everyHours) + "　";
  text += schedule.nextRun.empty() ? std::string("未设置定时同步") : "下次：" + schedule.nextRun;
  if (!schedule.lastRun.empty()) text += "　上次定时同步：" + schedule.lastRun;
  return text;
}

std::string FollowUnfollowQuestion(const std::vector<std::string>& names) {
  std::string joined;
  // The separator goes only between names, so one name stands alone and an empty list leaves no
  // name in the question.
  for (const std::string& name : names) joined += (joined.empty() ? "" : "、") + name;
  return "取消关注" + joined + "吗？（文件夹里的文件会保留）";
}

std::string FollowGoneQuestion(const std::string& name, std::size_t count) {
  return name + "的作品列表少了 " + std::to_string(count) +
         " 首，看起来不对。歌手真的删除了这些作品吗？（是：标为已下架）";
}

std::string FollowNotUidText(const std::string& typed) {
  return "“" + typed + "”不是Singroveuid（只能是数字）";
}

std::string FollowFolderTakenText(const std::string& otherUid) {
  return "这个文件夹已是关注的歌手 " + otherUid + " 的文件夹";
}

std::string FollowSyncSummary(std::size_t singers, std::size_t added, std::size_t failed,
                              bool stopped) {
  return std::string(stopped ? "同步已停止：" : "同步完成：") + std::to_string(singers) +
         " 位歌手，新 " + std::to_string(added) + " 首，失败 " + std::to_string(failed) + " 首";
}

FollowControlStates FollowControlsIn(FollowPhase phase) {
  // Add, unfollow and sync take input only when idle, and stop only while syncing. During
  // kStopping only the schedule stays enabled, and the schedule is enabled in every phase.
  const bool idle = phase == FollowPhase::kIdle;
  return {.add = idle,
          .unfollow = idle,
          .sync = idle,
          .stop = phase == FollowPhase::kSyncing,
          .schedule = true};
}

}  // namespace singrove
