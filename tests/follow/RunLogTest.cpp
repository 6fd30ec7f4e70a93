// The run log: one line a sync, a torn last line left on its own and skipped, and the last sync
// of each singer.
#include <gtest/gtest.h>

#include <fstream>

#include "follow/RunLog.h"
#include "tests/cli/CliRun.h"

namespace singrove::follow {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds one run record. "end" is start plus "+", so tests can tell the two fields apart, and an
// empty singer list still gives an empty "singers" array.
json Record(const std::string& start,
            const std::vector<std::pair<std::string, std::string>>& singers) {
  json record = {{"start", start}, {"end", start + "+"}, {"by", "hand"}, {"exit", 0}};
  record["singers"] = json::array();
  for (const auto& [uid, status] : singers) {
    record["singers"].push_back({{"uid", uid}, {"status", status}});
  }
  return record;
}

TEST(RunLog, AppendsOneLineASyncInAStateFolderItMakes) {
  test::TemporaryFolder folder;
  // The state folder is two levels below a folder that does exist, so AppendRunRecord has to
  // create it.
  const fs::path state = folder.Path() / "state" / "singrove";
  ASSERT_TRUE(AppendRunRecord(state, Record("a", {{"1", "ok"}})));
  ASSERT_TRUE(AppendRunRecord(state, Record("b", {{"2", "failed"}, {"1", "locked"}})));
  const std::string text = test::ReadFile(state / kRunLogFileName);
  ASSERT_EQ(test::Lines(text).size(), 2u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(json::parse(test::Lines(text)[0]), Record("a", {{"1", "ok"}}));
  EXPECT_EQ(ReadRunRecords(state).size(), 2u);

  // Results are keyed by uid, and a later record wins: uid 1 is in both records, so its entry
  // comes from "b" with status "locked".
  const auto last = LastSyncs(state);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last.at("1").start, "b");
  EXPECT_EQ(last.at("1").end, "b+");
  EXPECT_EQ(last.at("1").by, "hand");
  EXPECT_EQ(last.at("1").singer["status"], "locked");
  EXPECT_EQ(last.at("2").singer["status"], "failed");
}

TEST(RunLog, ATornLastLineIsSkippedAndTheNextLineStartsOnALineOfItsOwn) {
  test::TemporaryFolder folder;
  const std::string first = Record("a", {{"1", "ok"}}).dump();
  for (const std::string& torn :
       {std::string("{\"start\":\"b\",\"sing"), Record("c", {{"1", "failed"}}).dump()}) {
    std::ofstream(folder.Path() / kRunLogFileName, std::ios::binary) << first << "\n" << torn;
    EXPECT_EQ(ReadRunRecords(folder.Path()).size(), 1u) << torn;  // a line without its end
    EXPECT_EQ(LastSyncs(folder.Path()).at("1").start, "a");
    ASSERT_TRUE(AppendRunRecord(folder.Path(), Record("d", {{"1", "interrupted"}})));
    const std::vector<std::string> lines =
        test::Lines(test::ReadFile(folder.Path() / kRunLogFileName));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], torn);
    EXPECT_EQ(lines[2], Record("d", {{"1", "interrupted"}}).dump());
    const auto records = ReadRunRecords(folder.Path());
    EXPECT_EQ(records.back()["start"], "d");
    EXPECT_EQ(LastSyncs(folder.Path()).at("1").singer["status"], "interrupted");
  }
}

TEST(RunLog, SkipsLinesThatAreNoSyncAndHasNothingWithoutAFile) {
  test::TemporaryFolder folder;
  EXPECT_TRUE(ReadRunRecords(folder.Path()).empty());
  EXPECT_TRUE(LastSyncs(folder.Path()).empty());
  // Of these five lines only two count as records. In LastSyncs, singers without a string uid are
  // skipped, and a non-string "start" reads as "", which is why only uid "8" remains.
  std::ofstream(folder.Path() / kRunLogFileName, std::ios::binary)
      << "\n[1]\nnot json\n{\"singers\": 3}\n{\"start\": 5, \"singers\": [1, {\"uid\": 7}, "
         "{\"uid\": \"8\"}]}\n";
  EXPECT_EQ(ReadRunRecords(folder.Path()).size(), 2u);
  const auto last = LastSyncs(folder.Path());
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last.at("8").start, "");
}

TEST(RunLog, ANameThatIsNoUtf8IsWrittenAndTheLineStaysJson) {
  test::TemporaryFolder folder;
  json record = Record("a", {{"1", "ok"}});
  // The name is not valid UTF-8. The append must still succeed, and the written line must parse
  // back as one record.
  record["singers"][0]["name"] = std::string("\xB5\xC4");  // GBK, not UTF-8
  EXPECT_TRUE(AppendRunRecord(folder.Path(), record));
  EXPECT_EQ(ReadRunRecords(folder.Path()).size(), 1u);
}

}  // namespace
}  // namespace singrove::follow
