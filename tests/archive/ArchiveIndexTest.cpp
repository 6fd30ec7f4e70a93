// The index of an archive folder: later lines supersede earlier ones, a torn last line is skipped
// and does not spoil the next line written.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/ArchiveIndex.h"
#include "tests/cli/CliRun.h"

namespace singrove::archive {
namespace {

// The title holds a quote and a newline, so every line written from it must escape both.
IndexEntry Entry(std::string shareId, EntryStatus status, std::string file = "a.m4a") {
  IndexEntry entry;
  entry.uid = "10037";
  entry.shareId = std::move(shareId);
  entry.title = "晚风 \"x\"\n";
  entry.file = std::move(file);
  entry.bytes = 5;
  entry.status = status;
  entry.at = UtcNow();
  return entry;
}

TEST(ArchiveIndex, WritesEveryFieldAsJsonLines) {
  IndexEntry entry = Entry("s1", EntryStatus::kSaved);
  entry.songPage = "http://h/play?s=s1";
  entry.comments = 3;
  entry.plays = 4;
  entry.sha256 = "ab";
  entry.reason = "untagged";
  const nlohmann::json json = nlohmann::json::parse(IndexLine(entry));
  // Twelve keys are expected; validator is empty here and must be left out.
  EXPECT_EQ(json.size(), 12u);
  EXPECT_EQ(json["uid"], "10037");
  EXPECT_EQ(json["shareId"], "s1");
  EXPECT_EQ(json["songPage"], "http://h/play?s=s1");
  EXPECT_EQ(json["title"], "晚风 \"x\"\n");
  EXPECT_EQ(json["comments"], 3);
  EXPECT_EQ(json["plays"], 4);
  EXPECT_EQ(json["file"], "a.m4a");
  EXPECT_EQ(json["bytes"], 5);
  EXPECT_EQ(json["sha256"], "ab");
  EXPECT_EQ(json["status"], "saved");
  EXPECT_EQ(json["reason"], "untagged");
  EXPECT_FALSE(json.contains("validator"));
  const std::string at = json["at"];
  // at is expected as twenty characters of UTC time ending in Z.
  EXPECT_EQ(at.size(), 20u);
  EXPECT_EQ(at.back(), 'Z');
  // The newline in the title must come out escaped, keeping one entry per line.
  EXPECT_EQ(IndexLine(entry).find('\n'), std::string::npos);
}

TEST(ArchiveIndex, DurationTrackAndFirstSavedAreCarriedForwardByLaterLines) {
  test::TemporaryFolder folder;
  const auto file = folder.Path() / kIndexFileName;
  IndexEntry learnt = Entry("s1", EntryStatus::kSaved);
  learnt.playingSeconds = 61;  // the recording's playing time, read from its file
  learnt.track = 4;
  learnt.firstSaved = "2026-12-01T00:00:00Z";
  const nlohmann::json json = nlohmann::json::parse(IndexLine(learnt));
  EXPECT_EQ(json["seconds"], 61);
  EXPECT_EQ(json["track"], 4);
  EXPECT_EQ(json["firstSaved"], "2026-12-01T00:00:00Z");
  IndexEntry older = Entry("s2", EntryStatus::kSaved);
  older.at = "2026-11-01T00:00:00Z";
  {
    IndexWriter writer;
    ASSERT_TRUE(writer.Open(file));
    // The s2 lines show that firstSaved comes from the first saved line's at, not from the failed
    // line or the later saved one.
    ASSERT_TRUE(writer.Append(Entry("s2", EntryStatus::kFailed)));  // before its file was saved
    ASSERT_TRUE(writer.Append(older));
    ASSERT_TRUE(writer.Append(learnt));
    older.at = "2026-12-02T00:00:00Z";
    ASSERT_TRUE(writer.Append(older));
    ASSERT_TRUE(writer.Append(Entry("s1", EntryStatus::kGone)));  // a line without them
  }
  // A line of another type for a key leaves the value unknown, not the earlier line's.
  std::ofstream(file, std::ios::app)
      << R"({"shareId":"s3","status":"saved","at":"x","seconds":"61","track":[4],"firstSaved":5})"
      << "\n";
  // The order follows each share id's first line: s2, then s1, then s3.
  const IndexContents contents = ReadIndex(file);
  ASSERT_EQ(contents.entries.size(), 3u);
  // The gone line for s1 still reports the seconds, track and firstSaved of its earlier saved
  // line.
  const IndexEntry& s1 = contents.entries[1];
  EXPECT_EQ(s1.status, EntryStatus::kGone);
  EXPECT_EQ(s1.playingSeconds, 61);
  EXPECT_EQ(s1.track, 4);
  EXPECT_EQ(s1.firstSaved, "2026-12-01T00:00:00Z");
  // An older index: the first line that saved the file says when.
  const IndexEntry& s2 = contents.entries[0];
  EXPECT_FALSE(s2.playingSeconds);
  EXPECT_FALSE(s2.track);
  EXPECT_EQ(s2.firstSaved, "2026-11-01T00:00:00Z");
  const IndexEntry& s3 = contents.entries[2];
  EXPECT_FALSE(s3.playingSeconds);
  EXPECT_FALSE(s3.track);
  // With the wrong-type firstSaved dropped, a saved line falls back to its own at.
  EXPECT_EQ(s3.firstSaved, "x");
}

TEST(ArchiveIndex, LaterLinesSupersedeAndATornLastLineIsSkipped) {
  test::TemporaryFolder folder;
  const auto file = folder.Path() / kIndexFileName;
  {
    IndexWriter writer;
    ASSERT_TRUE(writer.Open(file));
    IndexEntry unfinished = Entry("s1", EntryStatus::kFailed);
    unfinished.validator = "\"etag\"";
    ASSERT_TRUE(writer.Append(unfinished));
    // The line can be read back while the writer is still open.
    EXPECT_EQ(ReadIndex(file).entries.at(0).validator, "\"etag\"");
    ASSERT_TRUE(writer.Append(Entry("s2", EntryStatus::kSaved, "b.m4a")));
    ASSERT_TRUE(writer.Append(Entry("s1", EntryStatus::kSaved, "c.m4a")));
  }
  // A power cut in the middle of the next line.
  const std::string torn = IndexLine(Entry("s3", EntryStatus::kSaved)).substr(0, 30);
  // The torn fragment has no line end.
  std::ofstream(file, std::ios::app) << torn;

  IndexContents contents = ReadIndex(file);
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.unreadLines, 1u);
  // s1 stays in the place of its first line but takes the file of its latest line.
  EXPECT_EQ(contents.entries[0].shareId, "s1");
  EXPECT_EQ(contents.entries[0].status, EntryStatus::kSaved);
  EXPECT_EQ(contents.entries[0].file, "c.m4a");
  EXPECT_EQ(contents.entries[0].title, "晚风 \"x\"\n");
  EXPECT_EQ(contents.entries[1].file, "b.m4a");

  // The next run writes on after the torn line, which stays unread.
  {
    IndexWriter writer;
    // The test expects this writer's line to be read on its own, separate from the torn fragment,
    // which stays counted as unread.
    ASSERT_TRUE(writer.Open(file));
    ASSERT_TRUE(writer.Append(Entry("s3", EntryStatus::kGone)));
  }
  contents = ReadIndex(file);
  ASSERT_EQ(contents.entries.size(), 3u);
  EXPECT_EQ(contents.entries[2].validator, "");
  EXPECT_EQ(contents.unreadLines, 1u);
  EXPECT_EQ(contents.entries[2].status, EntryStatus::kGone);
}

TEST(ArchiveIndex, EachShareIdHasItsLatestEntryInThePlaceOfItsFirstLine) {
  test::TemporaryFolder folder;
  const auto file = folder.Path() / kIndexFileName;
  const auto line = [](std::string shareId, EntryStatus status, std::string name) {
    return IndexLine(Entry(std::move(shareId), status, std::move(name)));
  };
  // This torn s2 line ends in a newline and is counted as one unread line.
  const std::string tornS2 = line("s2", EntryStatus::kSaved, "torn.m4a").substr(0, 40);
  std::ofstream(file, std::ios::binary)
      << line("s1", EntryStatus::kFailed, "1a") << "\n"
      << line("s2", EntryStatus::kFailed, "2a") << "\n"
      << tornS2 << "\n"                                                  // torn, superseded later
      << "{\"shareId\":\"s3\",\"status\":\"saved\",\"file\":\"3a\"}\n"   // no uid: still an entry
      << line("s1", EntryStatus::kSaved, "1b") << "\r\n"                 // a Windows line end
      << "{\"uid\":\"10037\",\"shareId\":\"s3\",\"status\":\"lost\"}\n"  // unknown status
      << line("s2", EntryStatus::kSaved, "2b") << "\n"
      << "\n"
      << line("s4", EntryStatus::kGone, "4a") << "\n";
  const IndexContents contents = ReadIndex(file);
  std::vector<std::string> read;
  for (const IndexEntry& entry : contents.entries) read.push_back(entry.shareId + ":" + entry.file);
  // The "lost" line is the second unread line and does not replace s3's earlier entry; the empty
  // line is not counted.
  EXPECT_EQ(read, (std::vector<std::string>{"s1:1b", "s2:2b", "s3:3a", "s4:4a"}));
  EXPECT_EQ(contents.unreadLines, 2u);
}

TEST(ArchiveIndex, AnAbsentOrForeignFileIsAnEmptyIndex) {
  test::TemporaryFolder folder;
  EXPECT_TRUE(ReadIndex(folder.Path() / kIndexFileName).entries.empty());
  // Each of the four lines is unread: an array, a line without status, a line without shareId, and
  // text that is not JSON.
  std::ofstream(folder.Path() / "x")
      << "[1,2]\n{\"shareId\":\"s\"}\n{\"status\":\"saved\"}\nnot json\n";
  const IndexContents contents = ReadIndex(folder.Path() / "x");
  EXPECT_TRUE(contents.entries.empty());
  EXPECT_EQ(contents.unreadLines, 4u);
}

}  // namespace
}  // namespace singrove::archive
