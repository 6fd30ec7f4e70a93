#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// The archive window's words in UTF-8, the same in every toolkit: each window shows these and
// keeps no text of its own for what the program tells it.

// The words on the window's own controls.
struct ArchiveWords {
  const char* folder = "文件夹：";
  const char* chooseFolder = "选择…";
  const char* chooseFolderTitle = "选择保存的文件夹";
  const char* openFolder = "打开文件夹";
  const char* jobs = "同时下载：";
  const char* tags = "写入标签（歌名和页面地址）";
  const char* filter = "筛选歌名：";
  const char* table = "作品";
  const char* overallBar = "总进度";
  const char* start = "开始";
  const char* pause = "暂停";
  const char* resume = "继续";
  const char* stop = "停止";
  const char* retry = "重试所选";
};
inline constexpr ArchiveWords kArchiveWords{};

// The names screen readers give the window's controls where their words do not say it all.
struct ArchiveControlNames {
  const char* folder = "保存的文件夹";
  const char* chooseFolder = "选择文件夹";
  const char* jobs = "同时下载数";
  const char* tags = "写入标签";
  const char* filter = "按歌名筛选";
  const char* overallText = "进度";
  const char* summary = "结果";
};
inline constexpr ArchiveControlNames kArchiveControlNames{};

// "512 字节", "1.5 KB", "256.0 MB": powers of 1024, one decimal.
std::string ArchiveSizeText(std::uint64_t bytes);
// What the status column says of the row: "排队中", "下载中 45%", "已保存", "失败：reason"...
std::string ArchiveStatusText(const ArchiveRow& row);
// Thousandths of the row's download held, or -1 when its size is not known.
int ArchiveProgress(const ArchiveRow& row);
// "2:03" or "1:02:03".
std::string ArchiveDurationText(std::int64_t seconds);
// The overall line: "5 / 10 首　1.0 MB　512.0 KB/秒　剩余 1:02".
std::string ArchiveOverallText(const ArchiveOverall& overall);
// The window's title: "全部保存 - uid".
std::string ArchiveTitleText(const std::string& uid);
// The heading: "Singroveuid：uid", then the profile title when there is one.
std::string ArchiveHeadingText(const std::string& uid, const std::string& profileTitle);
// What the summary line says when the folder cannot be opened.
std::string ArchiveFolderUnopenedText(const std::string& folder);

}  // namespace singrove
