#pragma once

#include <cstdint>
#include <string>

#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// The archive window's words in UTF-8, the same in every toolkit: each window shows these and
// keeps no text of its own for what the program tells it.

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
