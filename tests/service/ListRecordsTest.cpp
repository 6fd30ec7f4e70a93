// A list page read record by record: every field of a recording comes from its own record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/ListRecords.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

std::string Record(std::string_view title, std::string_view shareId, int comments, int plays) {
  return "{\"title\": \"" + std::string(title) + "\", \"shareid\": \"" + std::string(shareId) +
         "\", \"coment_count\": " + std::to_string(comments) +
         ", \"play_count\": " + std::to_string(plays) + "}";
}

std::string Page(const std::vector<std::string>& records) {
  std::string page = "{\"code\": 0, \"data\": {\"has_more\": 1, \"ugclist\": [";
  for (std::size_t k = 0; k < records.size(); ++k) page += (k ? ", " : "") + records[k];
  return page + "]}}";
}

TEST(ListRecords, ReadEveryFieldOfARecordFromThatRecord) {
  const auto records = ReadListRecords(
      Page({Record("A", "s1", 1, 10), Record("", "s2", 2, 20), Record("C", "s3", 3, 30)}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].title, "A");
  EXPECT_EQ(records[0].shareId, "s1");
  EXPECT_EQ(records[0].comments, 1);
  EXPECT_EQ(records[0].plays, 10);
  // The record with an empty title keeps its own share id and counts; the window's four passes
  // would pair the title "C" with "s2".
  EXPECT_EQ(records[1].title, "");
  EXPECT_EQ(records[1].shareId, "s2");
  EXPECT_EQ(records[1].plays, 20);
  EXPECT_EQ(records[2].title, "C");
  EXPECT_EQ(records[2].shareId, "s3");
}

TEST(ListRecords, DecodeTitlesAndToleratePagesAsTheServiceWritesThem) {
  struct Case {
    std::string page;
    std::vector<std::string> titles;  // UTF-8
    std::vector<std::string> shareIds;
  };
  const Case cases[] = {
      // Escaped quotes and backslashes, and \u escapes (with a surrogate pair) are decoded.
      {Page({Record(R"(Say \"Hello\" \\ \u4f60\u597d)", "s1", 0, 0)}),
       {"Say \"Hello\" \\ 你好"},
       {"s1"}},
      // Braces inside a title do not end the record.
      {Page({Record("a}b{c", "s1", 0, 0)}), {"a}b{c"}, {"s1"}},
      // The keys are found in any letter case, but only as whole keys: "subtitle" is no title.
      {Page(
           {R"({"subtitle": "X", "TITLE": "Y", "ShareId": "s1", "coment_count": 1, "play_count": 2})"}),
       {"Y"},
       {"s1"}},
      // A record without a share id is no recording; one cut off by the end of the page is not
      // read.
      {Page({Record("A", "", 0, 0), Record("B", "s2", 0, 0)}) +
           Record("C", "s3", 0, 0).substr(0, 20),
       {"B"},
       {"s2"}},
      // Not a list at all.
      {"<html>error</html>", {}, {}},
  };
  for (const Case& c : cases) {
    const auto records = ReadListRecords(Gbk(c.page));
    ASSERT_EQ(records.size(), c.shareIds.size()) << c.page;
    for (std::size_t k = 0; k < records.size(); ++k) {
      EXPECT_EQ(GbkToUtf8(records[k].title), c.titles[k]) << c.page;
      EXPECT_EQ(records[k].shareId, c.shareIds[k]) << c.page;
    }
  }
}

TEST(ListRecords, StepOverTwoByteCharactersWhoseSecondByteIsABackslash) {
  // "誠" is D5 5C in GBK: its second byte is a backslash, which must not escape the quote after it.
  const Text title = Gbk("誠");
  ASSERT_EQ(title, "\xD5\x5C");
  const auto records = ReadListRecords("[{\"title\": \"" + title + "\", \"shareid\": \"s1\"}]");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, title);
  EXPECT_EQ(records[0].shareId, "s1");
}

TEST(ListRecords, ReadACountThatEndsItsRecord) {
  const auto records =
      ReadListRecords(R"([{"shareid": "s1", "coment_count": 7, "play_count": 42}])");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].comments, 7);
  EXPECT_EQ(records[0].plays, 42);
}

}  // namespace
}  // namespace singrove
