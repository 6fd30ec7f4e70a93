// What a saved recording's tags say, read back with TagLib, and what the index learns of each
// file: its duration, its track number and when it was first saved; --retag on files saved
// before.
#include <gtest/gtest.h>
#include <mp4file.h>
#include <mp4tag.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "demo/Audio.h"
#include "platform/digest/Sha256.h"
#include "tests/archive/ArchiveFixture.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFixture;
using test::FakeRecording;
using test::IndexOf;
using test::Lines;
using test::ReadFile;

std::string Tone() {
  const auto tone = demo::ToneAudio();
  return {reinterpret_cast<const char*>(tone.data()), tone.size()};
}

// Recordings of MP4 audio, newest first as the service lists them.
std::vector<FakeRecording> Mp4Songs(const std::vector<std::string>& shareIds) {
  std::vector<FakeRecording> songs;
  for (const std::string& shareId : shareIds) songs.push_back({"Song " + shareId, shareId, Tone()});
  return songs;
}

std::string Text(const TagLib::MP4::Tag& tag, const char* key) {
  const TagLib::MP4::Item item = tag.item(key);
  return item.isValid() ? item.toStringList().toString().to8Bit(true) : std::string();
}

// The recording's file carries every tag a music player groups by, and the index its track
// number, duration and first-saved date.
void ExpectTagged(const ArchiveFixture& fixture, const std::string& uid, const std::string& shareId,
                  int track) {
  SCOPED_TRACE(shareId);
  const fs::path path = fixture.Dir() / ("Song " + shareId + ".m4a");
  TagLib::MP4::File file(path.c_str());
  ASSERT_TRUE(file.isValid());
  const TagLib::MP4::Tag& tag = *file.tag();
  const std::string singer = "User " + uid;
  EXPECT_EQ(Text(tag, "\251nam"), "Song " + shareId);
  EXPECT_EQ(Text(tag, "\251ART"), singer);
  EXPECT_EQ(Text(tag, "aART"), singer);
  EXPECT_EQ(Text(tag, "\251alb"), singer + " · Singrove");
  EXPECT_EQ(Text(tag, "\251cmt"), fixture.service.Address("/play?s=" + shareId));
  EXPECT_EQ(tag.track(), static_cast<unsigned>(track));

  const archive::IndexEntry entry = IndexOf(fixture.Dir()).at(shareId);
  EXPECT_EQ(entry.track, track);
  // The recording's playing time, read from the saved file.
  ASSERT_TRUE(entry.playingSeconds);
  EXPECT_EQ(*entry.playingSeconds, (file.audioProperties()->lengthInMilliseconds() + 500) / 1000);
  EXPECT_GT(*entry.playingSeconds, 0);
  EXPECT_FALSE(entry.firstSaved.empty());
  EXPECT_EQ(entry.sha256, FileSha256(path));
  EXPECT_EQ(entry.bytes, fs::file_size(path));
}

// The index's lines for one share id, as JSON.
std::vector<nlohmann::json> LinesOf(const fs::path& dir, const std::string& shareId) {
  std::vector<nlohmann::json> lines;
  for (const std::string& line : Lines(ReadFile(dir / archive::kIndexFileName))) {
    nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_object() && json.value("shareId", "") == shareId) lines.push_back(std::move(json));
  }
  return lines;
}

TEST(ArchiveTags, NumberTheTracksFromTheOldestListedAndTheNewOnesAfterThem) {
  ArchiveFixture fixture;
  fixture.PutUser("12", Mp4Songs({"c", "b", "a"}));
  const test::CliResult first = fixture.Archive("12");
  ASSERT_EQ(first.code, 0) << first.err;
  const struct {
    const char* shareId;
    int track;
  } firstTracks[] = {{"a", 1}, {"b", 2}, {"c", 3}};
  for (const auto& expected : firstTracks) {
    ExpectTagged(fixture, "12", expected.shareId, expected.track);
  }
  const std::string playlist = ReadFile(fixture.Dir() / "User 12.m3u8");
  // The playlist gives the playing time the index read from the file.
  const std::string extinf =
      "#EXTINF:" + std::to_string(*IndexOf(fixture.Dir()).at("a").playingSeconds) + ",";
  EXPECT_NE(playlist.find(extinf), std::string::npos) << playlist;
  EXPECT_EQ(playlist.find("#EXTINF:-1"), std::string::npos) << playlist;

  // Two new recordings, listed first: the older of them gets the next number. The files saved
  // before get no new line.
  fixture.PutUser("12", Mp4Songs({"e", "d", "c", "b", "a"}));
  const test::CliResult second = fixture.Archive("12");
  ASSERT_EQ(second.code, 0) << second.err;
  const struct {
    const char* shareId;
    int track;
  } secondTracks[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}};
  for (const auto& expected : secondTracks) {
    ExpectTagged(fixture, "12", expected.shareId, expected.track);
  }
  EXPECT_EQ(LinesOf(fixture.Dir(), "a").size(), 2u);  // bound, then saved: nothing more
}

TEST(ArchiveTags, DownloadsThatEndBeforeTheListingWaitForTheirTrackNumbers) {
  for (const bool tags : {true, false}) {
    SCOPED_TRACE(tags ? "tags" : "no tags");
    ArchiveFixture fixture;
    // Three list pages, each slow enough that the downloads of the first end before the last.
    fixture.listPageDelay = std::chrono::milliseconds(300);
    std::vector<std::string> shareIds;
    for (int k = 32; k >= 1; --k) shareIds.push_back("w" + std::to_string(k));
    fixture.PutUser("16", Mp4Songs(shareIds));
    const test::CliResult result = fixture.Archive(
        "16", tags ? std::vector<std::string>{} : std::vector<std::string>{"--no-tags"});
    ASSERT_EQ(result.code, 0) << result.err;
    const auto index = IndexOf(fixture.Dir());
    for (int k = 1; k <= 32; ++k) {
      const std::string shareId = "w" + std::to_string(k);
      if (tags) {
        ExpectTagged(fixture, "16", shareId, k);
        continue;
      }
      const fs::path path = fixture.Dir() / ("Song " + shareId + ".m4a");
      EXPECT_EQ(ReadFile(path), Tone()) << shareId;
      EXPECT_EQ(index.at(shareId).track, k);
      EXPECT_EQ(index.at(shareId).sha256, FileSha256(path));
    }
  }
}

TEST(ArchiveTags, AnOlderIndexLearnsDurationsTracksAndDatesWithoutChangingStatusOrTime) {
  ArchiveFixture fixture;
  fixture.PutUser("13", Mp4Songs({"b", "a"}));
  ASSERT_EQ(fixture.Archive("13", {"--no-tags"}).code, 0);
  // The index as a program that knew none of the new keys left it.
  const fs::path indexFile = fixture.Dir() / archive::kIndexFileName;
  std::string older;
  for (const std::string& line : Lines(ReadFile(indexFile))) {
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
    for (const char* key : {"seconds", "track", "firstSaved"}) json.erase(key);
    older += json.dump() + "\n";
  }
  std::ofstream(indexFile, std::ios::binary | std::ios::trunc) << older;
  const std::string fileBefore = ReadFile(fixture.Dir() / "Song a.m4a");
  const std::string atBefore = IndexOf(fixture.Dir()).at("a").at;

  ASSERT_EQ(fixture.Archive("13", {"--no-tags"}).code, 0);
  for (const auto& [shareId, track] : {std::pair{"a", 1}, std::pair{"b", 2}}) {
    SCOPED_TRACE(shareId);
    const std::vector<nlohmann::json> lines = LinesOf(fixture.Dir(), shareId);
    ASSERT_EQ(lines.size(), 3u);
    const nlohmann::json& added = lines.back();
    EXPECT_EQ(added["status"], "saved");
    EXPECT_EQ(added["at"], lines[1]["at"]);
    EXPECT_EQ(added["firstSaved"], lines[1]["at"]);
    EXPECT_EQ(added["track"], track);
    EXPECT_GT(added["seconds"].get<int>(), 0);  // the playing time read from the file
  }
  EXPECT_EQ(IndexOf(fixture.Dir()).at("a").at, atBefore);
  EXPECT_EQ(ReadFile(fixture.Dir() / "Song a.m4a"), fileBefore);

  // Once learnt, a run adds no more lines.
  ASSERT_EQ(fixture.Archive("13", {"--no-tags"}).code, 0);
  EXPECT_EQ(LinesOf(fixture.Dir(), "a").size(), 3u);
}

TEST(ArchiveTags, RetagWritesTheTagsIntoFilesSavedBeforeAndLeavesOtherFilesAsTheyAre) {
  ArchiveFixture fixture;
  std::vector<FakeRecording> songs = Mp4Songs({"b", "a"});
  songs.push_back({"Plain", "p", "not an mp4 file"});
  fixture.PutUser("14", songs);
  ASSERT_EQ(fixture.Archive("14", {"--no-tags"}).code, 0);
  const std::string untagged = ReadFile(fixture.Dir() / "Song a.m4a");
  EXPECT_EQ(untagged, Tone());

  // Without --retag the files keep their bytes.
  ASSERT_EQ(fixture.Archive("14").code, 0);
  EXPECT_EQ(ReadFile(fixture.Dir() / "Song a.m4a"), untagged);

  fixture.service.ClearRequests();
  const test::CliResult retag = fixture.Archive("14", {"--retag"});
  ASSERT_EQ(retag.code, 0) << retag.err;
  for (const std::string& line : Lines(retag.out)) {
    EXPECT_TRUE(line.starts_with("present")) << line;
  }
  EXPECT_EQ(fixture.RequestsTo("/audio/").size(), 0u);
  ExpectTagged(fixture, "14", "a", 2);
  ExpectTagged(fixture, "14", "b", 3);
  EXPECT_EQ(ReadFile(fixture.Dir() / "Plain.m4a"), "not an mp4 file");
  EXPECT_EQ(IndexOf(fixture.Dir()).at("p").sha256, FileSha256(fixture.Dir() / "Plain.m4a"));
  for (const auto& file : fs::directory_iterator(fixture.Dir())) {
    EXPECT_NE(file.path().extension(), ".retag") << file.path();
  }
  // The index still finds every file complete.
  for (const std::string& line : Lines(fixture.Archive("14").out)) {
    EXPECT_TRUE(line.starts_with("present")) << line;
  }
}

}  // namespace
}  // namespace singrove
