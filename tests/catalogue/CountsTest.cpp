// Counts over time and the index's extras: a line only for what changed, torn lines skipped, the
// latest value of each key carried forward.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "catalogue/Counts.h"
#include "catalogue/IndexExtras.h"
#include "tests/cli/CliRun.h"

namespace singrove::catalogue {
namespace {

using test::ReadFile;
using test::TemporaryFolder;

// An empty list writes no line and creates no file.
TEST(CatalogueCounts, AppendsOnlyTheRecordingsWhoseCountsChanged) {
  TemporaryFolder folder;
  const auto file = folder.Path() / kCountsFileName;
  EXPECT_EQ(AppendCounts(folder.Path(), {}, "2026-12-01T00:00:00Z"), CountsAppend::kNothingChanged);
  EXPECT_FALSE(std::filesystem::exists(file));

  EXPECT_EQ(AppendCounts(folder.Path(), {{"a", 1, 10}, {"b", 2, 20}}, "2026-12-01T00:00:00Z"),
            CountsAppend::kAppended);
  // Identical counts add no line, even under a new timestamp.
  EXPECT_EQ(AppendCounts(folder.Path(), {{"a", 1, 10}, {"b", 2, 20}}, "2026-12-02T00:00:00Z"),
            CountsAppend::kNothingChanged);
  // Only a (plays 10 to 15) and the new c are written; the unchanged b is left out.
  EXPECT_EQ(AppendCounts(folder.Path(), {{"a", 1, 15}, {"b", 2, 20}, {"c", 0, 1}},
                         "2026-12-03T00:00:00Z"),
            CountsAppend::kAppended);
  // Only b's comments (2 to 3) changed. A recording missing from a call is not treated as changed,
  // which makes 3 lines in all.
  EXPECT_EQ(AppendCounts(folder.Path(), {{"b", 3, 20}}, "2026-12-04T00:00:00Z"),
            CountsAppend::kAppended);

  const std::vector<std::string> lines = test::Lines(ReadFile(file));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(lines[0]),
            nlohmann::json::parse(R"({"at":"2026-12-01T00:00:00Z","counts":[)"
                                  R"({"shareId":"a","comments":1,"plays":10},)"
                                  R"({"shareId":"b","comments":2,"plays":20}]})"));
  EXPECT_EQ(nlohmann::json::parse(lines[1]),
            nlohmann::json::parse(R"({"at":"2026-12-03T00:00:00Z","counts":[)"
                                  R"({"shareId":"a","comments":1,"plays":15},)"
                                  R"({"shareId":"c","comments":0,"plays":1}]})"));

  // Each share id maps to the counts of its first line and of its latest one. c appears once, so
  // its first and latest are the same.
  const CountsBySong spans = ReadCounts(file);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans.at("a").first.plays, 10);
  EXPECT_EQ(spans.at("a").latest.plays, 15);
  EXPECT_EQ(spans.at("b").first.comments, 2);
  EXPECT_EQ(spans.at("b").latest.comments, 3);
  EXPECT_EQ(spans.at("c").first.plays, 1);
}

TEST(CatalogueCounts, ATornLastLineIsSkippedAndTheNextLineStandsOnItsOwn) {
  TemporaryFolder folder;
  const auto file = folder.Path() / kCountsFileName;
  ASSERT_EQ(AppendCounts(folder.Path(), {{"a", 1, 10}}, "2026-12-01T00:00:00Z"),
            CountsAppend::kAppended);
  // Leaves a partial object with no trailing newline, as an interrupted write would.
  std::ofstream(file, std::ios::binary | std::ios::app)
      << R"({"at":"2026-12-02T00:00:00Z","counts":[{"shareId":"a","comm)";
  // The torn line is ignored, so a's latest stays at 10.
  EXPECT_EQ(ReadCounts(file).at("a").latest.plays, 10);

  // The append starts on a line of its own rather than joining the torn text. The file then holds
  // the good line, the torn one and the new object.
  ASSERT_EQ(AppendCounts(folder.Path(), {{"a", 1, 12}}, "2026-12-03T00:00:00Z"),
            CountsAppend::kAppended);
  const std::vector<std::string> lines = test::Lines(ReadFile(file));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(nlohmann::json::parse(lines[2], nullptr, false).is_object());
  EXPECT_EQ(ReadCounts(file).at("a").latest.plays, 12);
  EXPECT_EQ(ReadCounts(file).at("a").first.plays, 10);
}

// A line counts only as one whole object whose last "counts" is an array. Within an item the last
// value of each key wins, and an item without a string shareId or integer plays is skipped while
// the line's other items stand.
TEST(CatalogueCounts, ReadsALineOnlyAsAWholeObjectWithTheLastValueOfEachKey) {
  const struct {
    std::string line;
    std::int64_t plays;  // a's latest plays after the line; 10 when the line is not taken
  } cases[] = {
      {R"({"counts":[{"shareId":"a","comments":1,"plays":11}]})", 11},
      {R"([{"shareId":"a","comments":1,"plays":12}])", 10},
      {R"({"counts":{"shareId":"a","comments":1,"plays":13}})", 10},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":14}],"counts":5})", 10},
      {R"({"counts":5,"counts":[{"shareId":"a","comments":1,"plays":15}]})", 15},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":1.5}]})", 10},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":16,"plays":"x"}]})", 10},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":"x","plays":17}]})", 17},
      {R"({"counts":[7,[{"shareId":"a"}],{"shareId":"a","comments":1,"plays":18,"x":{"plays":9}}]})",
       18},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":19}]} x)", 10},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":20}],"at":{"counts":[1]}})", 20},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":21},{"shareId":"a","comments":1}]})", 21},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":22},{"shareId":5,"comments":1,"plays":2}]})",
       22},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":9223372036854775808}]})",
       std::numeric_limits<std::int64_t>::min()},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":-24}]})", -24},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":25}],"counts":[]})", 10},
      {R"({"counts":[{"shareId":"a","comments":1,"plays":26,"shareId":null}]})", 10},
      {R"({"counts":[{"plays":27,"comments":true,"shareId":"a","comments":2}]})", 27},
  };
  // Each case gets a fresh file: a base line with plays 10, then the case's line. A line that is
  // not taken leaves 10.
  for (const auto& [line, plays] : cases) {
    TemporaryFolder folder;
    const auto file = folder.Path() / kCountsFileName;
    std::ofstream(file, std::ios::binary)
        << R"({"at":"2026-12-01T00:00:00Z","counts":[{"shareId":"a","comments":1,"plays":10}]})"
        << '\n'
        << line << '\n';
    const CountsBySong spans = ReadCounts(file);
    // No case adds a second share id, whether through a malformed item or nested keys elsewhere.
    ASSERT_EQ(spans.size(), 1u) << line;
    EXPECT_EQ(spans.at("a").latest.plays, plays) << line;
    EXPECT_EQ(spans.at("a").first.plays, 10) << line;
  }
}

// For each share id, a later line overrides only the keys it has. Lines without a shareId, arrays
// and the torn last line are skipped.
TEST(CatalogueIndexExtras, TakesTheLatestValueOfEachKeyAndSkipsOtherLines) {
  TemporaryFolder folder;
  const auto file = folder.Path() / "singrove-archive.jsonl";
  std::ofstream(file, std::ios::binary)
      << R"({"shareId":"a","status":"saved","seconds":61,"track":2,"firstSaved":"2026-12-01T00:00:00Z"})"
      << "\n"
      << R"({"shareId":"b","status":"saved"})"
      << "\n"
      << R"({"shareId":"a","status":"gone"})"
      << "\n"
      << R"({"shareId":"b","status":"saved","seconds":7})"
      << "\n"
      << "[1,2]\n"
      << R"({"status":"saved","seconds":5})"
      << "\n"
      << R"({"shareId":"a","status":"saved","seconds":99,"tr)";
  const std::map<std::string, IndexExtras> extras = ReadIndexExtras(file);
  ASSERT_EQ(extras.size(), 2u);
  // a's "gone" line has no seconds, so 61 is carried forward; the torn 99 is never read.
  EXPECT_EQ(extras.at("a").playingSeconds, 61);  // playing times, as read from the files
  EXPECT_EQ(extras.at("a").track, 2);
  EXPECT_EQ(extras.at("a").firstSaved, "2026-12-01T00:00:00Z");
  EXPECT_EQ(extras.at("b").playingSeconds, 7);
  EXPECT_FALSE(extras.at("b").track);
  EXPECT_EQ(extras.at("b").firstSaved, "");
  // A missing file gives an empty map rather than an error.
  EXPECT_TRUE(ReadIndexExtras(folder.Path() / "absent.jsonl").empty());
}

}  // namespace
}  // namespace singrove::catalogue
