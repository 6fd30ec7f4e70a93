/*
 * Builds every UTF-8 text the archive window shows from the program's values: sizes, progress,
 * status, durations, the overall line, the title and the heading. Sizes use powers of 1024 with
 * one decimal, and the status and overall lines are built from those size texts.
 */
#include "platform/toolkit/ArchiveTexts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>

namespace singrove {

std::string ArchiveSizeText(std::uint64_t bytes) {
  static constexpr std::array<const char*, 6> kUnits = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // power is the index of the highest set bit divided by 10. 1536 has bit 10, giving power 1 and
  // "1.5 KB", while 1023 has bit 9, giving power 0 and "1023 字节". The largest value, with bit 63,
  // reaches power 6, which is EB.
  const int power = bytes == 0 ? 0 : (63 - std::countl_zero(bytes)) / 10;
  if (power == 0) return std::to_string(bytes) + " 字节";
  char number[32];
  std::snprintf(number, sizeof number, "%.1f",
                static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << (10 * power)));
  return std::string(number) + " " + kUnits[static_cast<std::size_t>(power - 1)];
}

int ArchiveProgress(const ArchiveRow& row) {
  if (!row.size || *row.size == 0) return -1;
  // Capped at 1000 when more bytes arrived than the size given: 450 of 1000 bytes gives 450.
  return static_cast<int>(std::min<std::uint64_t>(row.received * 1000 / *row.size, 1000));
}

std::string ArchiveStatusText(const ArchiveRow& row) {
  switch (row.status) {
    case ArchiveRowStatus::kQueued:
      return "排队中";
    case ArchiveRowStatus::kResolving:
      return "读取歌曲页面";
    case ArchiveRowStatus::kWaiting:
      return "等待下载";
    case ArchiveRowStatus::kDownloading: {
      const int progress = ArchiveProgress(row);
      // With an unknown size, the bytes received are shown instead of a percentage.
      if (progress < 0) return "下载中 " + ArchiveSizeText(row.received);
      // Integer division truncates, so 999 thousandths shows as 99%.
      return "下载中 " + std::to_string(progress / 10) + "%";
    }
    case ArchiveRowStatus::kRetrying:
      return "稍后重试";
    case ArchiveRowStatus::kSaved:
      return "已保存";
    case ArchiveRowStatus::kPresent:
      return "已存在";
    case ArchiveRowStatus::kFailed:
      return "失败：" + row.reason;
    case ArchiveRowStatus::kStopped:
      return "已停止";
    case ArchiveRowStatus::kGone:
      return "已下架";
  }
  return {};
}

std::string ArchiveDurationText(std::int64_t seconds) {
  char text[48];
  // 3723 seconds gives "1:02:03"; 123 gives "2:03", with the minutes not padded.
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::string ArchiveOverallText(const ArchiveOverall& overall) {
  std::string text = std::to_string(overall.done) + " / " + std::to_string(overall.total) +
                     " 首　" + ArchiveSizeText(overall.bytes);
  // A rate of zero or less is left out, and the cast drops the fraction.
  if (overall.bytesPerSecond > 0) {
    text += "　" + ArchiveSizeText(static_cast<std::uint64_t>(overall.bytesPerSecond)) + "/秒";
  }
  if (overall.secondsLeft) text += "　剩余 " + ArchiveDurationText(*overall.secondsLeft);
  return text;
}

std::string ArchiveTitleText(const std::string& uid) {
  return "全部保存 - " + uid;
}

std::string ArchiveHeadingText(const std::string& uid, const std::string& profileTitle) {
  std::string heading = "Singroveuid：" + uid;
  if (!profileTitle.empty()) heading += "　" + profileTitle;
  return heading;
}

std::string ArchiveFolderUnopenedText(const std::string& folder) {
  return "不能打开文件夹：" + folder;
}

}  // namespace singrove
