#include <gtest/gtest.h>

#include "platform/toolkit/ArchiveTexts.h"

namespace singrove {
namespace {

TEST(ArchiveTexts, SizesCountInPowersOf1024WithOneDecimal) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},          {1023, "1023 bytes"},   {1024, "1.0 kB"},
      {1536, "1.5 kB"},        {1048575, "1024.0 kB"}, {1048576, "1.0 MB"},
      {268435456, "256.0 MB"}, {5000000000, "4.7 GB"}, {1ULL << 50, "1.0 PB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveSizeText(c.bytes), c.text) << c.bytes;
}

TEST(ArchiveTexts, TheStatusSaysWhereTheRowIsAndHowFarItsDownloadGot) {
  const auto row = [](ArchiveRowStatus status, std::optional<std::uint64_t> size = {},
                      std::uint64_t received = 0, std::string reason = {}) {
    return ArchiveRow{.title = "歌",
                      .size = size,
                      .status = status,
                      .received = received,
                      .reason = std::move(reason)};
  };
  const struct {
    ArchiveRow row;
    const char* text;
    int progress;
  } cases[] = {
      {row(ArchiveRowStatus::kQueued), "排队中", -1},
      {row(ArchiveRowStatus::kResolving), "读取歌曲页面", -1},
      {row(ArchiveRowStatus::kWaiting, 1000), "等待下载", 0},
      {row(ArchiveRowStatus::kDownloading, 1000, 455), "下载中 45%", 455},
      {row(ArchiveRowStatus::kDownloading, 1000, 1000), "下载中 100%", 1000},
      {row(ArchiveRowStatus::kDownloading, 0, 10), "下载中 10 bytes", -1},
      {row(ArchiveRowStatus::kDownloading, {}, 3 << 20), "下载中 3.0 MB", -1},
      {row(ArchiveRowStatus::kRetrying), "稍后重试", -1},
      {row(ArchiveRowStatus::kSaved, 10, 10), "已保存", 1000},
      {row(ArchiveRowStatus::kPresent), "已存在", -1},
      {row(ArchiveRowStatus::kFailed, {}, 0, "the audio answered 404"),
       "失败：the audio answered 404", -1},
      {row(ArchiveRowStatus::kStopped), "已停止", -1},
      {row(ArchiveRowStatus::kGone), "已下架", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveStatusText(c.row), c.text);
    EXPECT_EQ(ArchiveProgress(c.row), c.progress) << c.text;
  }
}

TEST(ArchiveTexts, TheOverallLineNamesSpeedAndTimeLeftOnlyWhenKnown) {
  EXPECT_EQ(ArchiveOverallText({.done = 0, .total = 0}), "0 / 0 首　0 bytes");
  EXPECT_EQ(ArchiveOverallText({.done = 5,
                                .total = 3000,
                                .bytes = 1048576,
                                .bytesPerSecond = 524288.7,
                                .secondsLeft = 62}),
            "5 / 3000 首　1.0 MB　512.0 kB/秒　剩余 1:02");
  EXPECT_EQ(ArchiveOverallText({.done = 1, .total = 2, .bytes = 10, .secondsLeft = 3723}),
            "1 / 2 首　10 bytes　剩余 1:02:03");
  EXPECT_EQ(ArchiveDurationText(0), "0:00");
  EXPECT_EQ(ArchiveDurationText(3599), "59:59");
  EXPECT_EQ(ArchiveDurationText(36000), "10:00:00");
}

}  // namespace
}  // namespace singrove
