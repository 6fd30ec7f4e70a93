/*
 * Tests the texts and the table that a toolkit draws for the archive without needing Qt. It covers
 * size texts, the status text and per-mille progress of a row, the overall line and durations. It
 * also covers ArchiveTable, which keeps rows in the order added and, on each Arrange, computes the
 * visible lines from the current filter and sort. Lines holds row indexes, which Row, RowAtLine
 * and LineOfRow map between.
 */
#include <gtest/gtest.h>

#include "platform/toolkit/ArchiveTable.h"
#include "platform/toolkit/ArchiveTexts.h"

namespace singrove {
namespace {

// Worked: 1536 / 1024 = 1.5 KB. 1048575 bytes is 1023.999 KB, which stays in KB and is shown
// rounded as "1024.0 KB". 5000000000 / 2^30 ≈ 4.66, shown as "4.7 GB". Below 1024, whole bytes are
// shown.
TEST(ArchiveTexts, SizesCountInPowersOf1024WithOneDecimal) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 字节"},           {1023, "1023 字节"},    {1024, "1.0 KB"},
      {1536, "1.5 KB"},        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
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
  // Progress is per mille of the size, or -1 when no fraction can be given. For example, 455 of
  // 1000 gives 455 and "45%", since 45.5 is cut to 45. A size that is unknown or 0 gives -1, and
  // the text shows the bytes received instead: 3 << 20 = 3145728 bytes is "3.0 MB".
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
      {row(ArchiveRowStatus::kDownloading, 0, 10), "下载中 10 字节", -1},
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

// 524288.7 bytes a second is shown as 512.0 KB/秒, and 62 s left as 1:02. The third line has no
// speed, so none is shown. 3723 s is 1 h 2 min 3 s, shown as 1:02:03.
TEST(ArchiveTexts, TheOverallLineNamesSpeedAndTimeLeftOnlyWhenKnown) {
  EXPECT_EQ(ArchiveOverallText({.done = 0, .total = 0}), "0 / 0 首　0 字节");
  EXPECT_EQ(ArchiveOverallText({.done = 5,
                                .total = 3000,
                                .bytes = 1048576,
                                .bytesPerSecond = 524288.7,
                                .secondsLeft = 62}),
            "5 / 3000 首　1.0 MB　512.0 KB/秒　剩余 1:02");
  EXPECT_EQ(ArchiveOverallText({.done = 1, .total = 2, .bytes = 10, .secondsLeft = 3723}),
            "1 / 2 首　10 字节　剩余 1:02:03");
  // Under an hour the form is m:ss; from an hour on it is h:mm:ss.
  EXPECT_EQ(ArchiveDurationText(0), "0:00");
  EXPECT_EQ(ArchiveDurationText(3599), "59:59");
  EXPECT_EQ(ArchiveDurationText(36000), "10:00:00");
}

// All rows share size 1000, so downloading rows differ only in the bytes received.
ArchiveRow TableRow(std::string title, std::int64_t plays, ArchiveRowStatus status,
                    std::uint64_t received = 0) {
  return ArchiveRow{.title = std::move(title),
                    .plays = plays,
                    .size = 1000,
                    .status = status,
                    .received = received,
                    .reason = {}};
}

std::vector<std::string> ShownTitles(const ArchiveTable& table) {
  std::vector<std::string> titles;
  for (std::size_t row : table.Lines()) titles.push_back(table.Row(row).title);
  return titles;
}

TEST(ArchiveTable, FiltersTitlesLetterCaseAsideAndSortsByAColumnEitherWay) {
  ArchiveTable table;
  table.Add({TableRow("Ärger", 30, ArchiveRowStatus::kDownloading, 900),
             TableRow("歌 b", 10, ArchiveRowStatus::kSaved),
             TableRow("ärger zwei", 20, ArchiveRowStatus::kDownloading, 100),
             TableRow("歌 a", 20, ArchiveRowStatus::kQueued)});
  // Lines are computed only by Arrange, which the test calls after every change of rows, filter or
  // sort.
  table.Arrange();
  EXPECT_TRUE(table.AsAdded());
  EXPECT_EQ(table.Lines(), (std::vector<std::size_t>{0, 1, 2, 3}));

  // The filter is given in upper case and matches both spellings with ä, so letter case is set
  // aside beyond ASCII.
  table.SetFilter("ÄRGER");
  table.Arrange();
  EXPECT_EQ(ShownTitles(table), (std::vector<std::string>{"Ärger", "ärger zwei"}));
  // A title that changes while filtered is filtered by its new words.
  table.Change(1, {TableRow("ÄRGER drei", 10, ArchiveRowStatus::kSaved)});
  table.Arrange();
  EXPECT_EQ(ShownTitles(table), (std::vector<std::string>{"Ärger", "ÄRGER drei", "ärger zwei"}));
  table.SetFilter("");

  // Status: queued before downloading (the less advanced download first) before saved. Plays
  // with equal values keep the order added, either way.
  const struct {
    int column;
    std::vector<std::size_t> ascending;
    std::vector<std::size_t> descending;
  } orders[] = {
      {kArchiveStatus, {3, 2, 0, 1}, {1, 0, 2, 3}},
      {kArchivePlays, {1, 2, 3, 0}, {0, 2, 3, 1}},
      {kArchiveTitle, {1, 0, 2, 3}, {3, 2, 0, 1}},  // by the bytes of the characters
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.column);
    // The first SortBy on a column sorts ascending; a second SortBy on the same column turns it
    // descending.
    table.SortBy(order.column);
    table.Arrange();
    EXPECT_TRUE(table.Ascending());
    EXPECT_EQ(table.Lines(), order.ascending);
    table.SortBy(order.column);
    table.Arrange();
    EXPECT_FALSE(table.Ascending());
    EXPECT_EQ(table.Lines(), order.descending);
  }
  EXPECT_EQ(table.RowAtLine(0), 3);
  EXPECT_EQ(table.RowAtLine(4), -1);
  EXPECT_EQ(table.LineOfRow(0), 2);
}

TEST(ArchiveTable, CellsSayTheRowsTextsAndEveryColumnHasAHeader) {
  const ArchiveRow row{.title = "歌",
                       .comments = 3,
                       .plays = 2997,
                       .size = 2048,
                       .status = ArchiveRowStatus::kSaved,
                       .received = 2048,
                       .reason = {}};
  // Counts are plain numbers, the size uses the size text (2048 is 2.0 KB), and the status is its
  // status text.
  const char* cells[] = {"歌", "3", "2997", "2.0 KB", "已保存"};
  for (int column = 0; column < kArchiveColumnCount; ++column) {
    EXPECT_EQ(ArchiveCellText(row, column), cells[column]);
    EXPECT_NE(std::string(kArchiveColumns[static_cast<std::size_t>(column)].header), "");
  }
  // A default row has no size, so the cell is empty rather than "0 字节".
  EXPECT_EQ(ArchiveCellText({}, kArchiveSize), "");  // no size known yet
}

}  // namespace
}  // namespace singrove
