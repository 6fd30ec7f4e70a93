// The archive command against a fake service on loopback: what it saves, names, skips, retries,
// resumes and reports, and that it is polite to the service.
#include <gtest/gtest.h>
#include <mp4file.h>
#include <mp4tag.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveRun.h"
#include "demo/Audio.h"
#include "fetch/FetchPage.h"
#include "fetch/FetchWithRequestObject.h"
#include "platform/digest/Sha256.h"
#include "platform/files/FileLock.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/Utf8Path.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFixture;
using test::AudioServer;
using test::ExpectArchived;
using test::FakeRecording;
using test::IndexOf;
using test::Lines;
using test::PartialFiles;
using test::ReadFile;
using test::Songs;

// The first run writes one tab-separated line per recording (status, file name, title) on standard
// output and a summary with "20 saved" on standard error; the second checks that the index alone
// lets a run skip every song page and every audio download.
TEST(ArchiveCommand, SavesEveryRecordingAndARerunAsksForTheListingAlone) {
  ArchiveFixture fixture;
  const auto songs = Songs(20);
  fixture.PutUser("77", songs);
  const test::CliResult first = fixture.Archive("77", {"--no-tags"});
  EXPECT_EQ(first.code, 0) << first.err;
  const auto lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 20u) << first.out;
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).count("saved\tSong 7.m4a\tSong 7"),
            1u);
  ExpectArchived(fixture.Dir(), songs);
  EXPECT_NE(first.err.find("20 saved"), std::string::npos) << first.err;

  // Clearing here leaves in the request list only what the second run sends, so the comparison
  // below sees that run alone.
  fixture.service.ClearRequests();
  // Tags are left on for this run: a recording found present is not fetched again, so nothing is
  // there to tag.
  const test::CliResult second = fixture.Archive("77", {"--json"});
  EXPECT_EQ(second.code, 0) << second.err;
  const auto jsonLines = Lines(second.out);
  ASSERT_EQ(jsonLines.size(), 20u);
  for (const std::string& line : jsonLines) {
    const nlohmann::json json = nlohmann::json::parse(line);
    // Every default recording from Songs holds 3000 bytes of audio, which is the size the index
    // and the folder agree on here; a present line carries no reason field.
    EXPECT_EQ(json["status"], "present");
    EXPECT_EQ(json["bytes"], 3000);
    EXPECT_FALSE(json.contains("reason"));
  }
  // The profile page and the two list pages that 20 recordings take: no song page and no audio,
  // since every file the index knows is found at its size.
  EXPECT_EQ(fixture.service.Requests(),
            (std::vector<std::string>{"/personal?uid=77", FakeService::ListTarget(1, "77"),
                                      FakeService::ListTarget(2, "77")}));
}

// A file spoiled without changing its size passes the plain run, which compares sizes, and is
// caught only by --verify, which compares digests.
TEST(ArchiveCommand, VerifyFetchesAgainAFileWhoseDigestChanged) {
  ArchiveFixture fixture;
  const auto songs = Songs(3);
  fixture.PutUser("77", songs);
  ASSERT_EQ(fixture.Archive("77", {"--no-tags"}).code, 0);
  std::string spoiled = songs[1].audio;
  // Flipping the lowest bit of byte 100 keeps the file at exactly 3000 bytes, so only its SHA-256
  // differs from the index entry.
  spoiled[100] ^= 1;
  std::ofstream(fixture.Dir() / "Song 2.m4a", std::ios::binary) << spoiled;

  EXPECT_EQ(Lines(fixture.Archive("77").out).size(), 3u);  // the size is right: present
  EXPECT_EQ(ReadFile(fixture.Dir() / "Song 2.m4a"), spoiled);
  // With --verify, Song 2 is fetched again and reported as saved, while the other two files still
  // hash as recorded and stay present.
  const test::CliResult verified = fixture.Archive("77", {"--verify", "--no-tags"});
  EXPECT_EQ(verified.code, 0);
  const auto lines = Lines(verified.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "saved\tSong 2.m4a\tSong 2"), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("present"); }),
            2);
  ExpectArchived(fixture.Dir(), songs);
}

// Titles that would escape the folder, hide the file, hold control characters or clash by case are
// turned into names that stay inside the folder, stay visible and never overwrite one another.
TEST(ArchiveCommand, NamesKeepEveryFileInTheFolderVisibleAndApart) {
  ArchiveFixture fixture;
  struct Case {
    std::string listTitle;  // as it stands in the list (JSON)
    std::string file;
  };
  // The expected names show the rules: leading dots dropped, "/" and "\" and control characters
  // turned into "_", an empty or all-dot title replaced by the share id (n1, n8), and names equal
  // but for case numbered (2) and (3) in listing order.
  const Case cases[] = {
      {"..", "n1.m4a"},          {"../../x", "_.._x.m4a"},
      {".hidden", "hidden.m4a"}, {"ctl\\u0001\\tend", "ctl__end.m4a"},
      {"Same", "Same.m4a"},      {"SAME", "SAME (2).m4a"},
      {"same", "same (3).m4a"},  {"", "n8.m4a"},
      {"a/b\\\\c", "a_b_c.m4a"},
  };
  std::vector<FakeRecording> songs;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    songs.push_back(
        {cases[k].listTitle, "n" + std::to_string(k + 1), "audio " + std::to_string(k)});
  }
  fixture.PutUser("5", songs);
  const test::CliResult result = fixture.Archive("5", {"--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  std::vector<std::string> expected = test::FilesEveryRunLeaves("User 5");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(ReadFile(fixture.Dir() / cases[k].file), songs[k].audio) << cases[k].file;
    expected.push_back(cases[k].file);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::FolderNames(fixture.Dir()), expected);
  // The traversal titles wrote nothing beside the user's folder: the base folder still holds only
  // "archive".
  EXPECT_EQ(test::FolderNames(fixture.folder.Path()), std::vector<std::string>{"archive"});

  // A later listing in another order keeps every name given.
  std::reverse(songs.begin(), songs.end());
  fixture.PutUser("5", songs);
  for (const FakeRecording& song : songs) {
    fixture.service.Put(fixture.AudioTarget(song.shareId), {.body = song.audio + " again"});
  }
  // Removing SAME (2).m4a forces a new download; with the listing reversed, "same" now comes
  // before "SAME", yet the name comes from the index, so the file returns under SAME (2).m4a with
  // the new audio.
  fs::remove(fixture.Dir() / "SAME (2).m4a");
  EXPECT_EQ(fixture.Archive("5", {"--no-tags"}).code, 0);
  EXPECT_EQ(ReadFile(fixture.Dir() / "SAME (2).m4a"), "audio 5 again");
  // Same.m4a is still present at its size, so it is not fetched again and keeps its first audio
  // although the service now serves "audio 4 again".
  EXPECT_EQ(ReadFile(fixture.Dir() / "Same.m4a"), "audio 4");
  EXPECT_EQ(test::FolderNames(fixture.Dir()), expected);
}

// Any file the index does not know blocks its name, even when it differs only in case or is a
// partial download, so a new recording moves on to the next free number and the foreign file is
// never touched.
TEST(ArchiveCommand, ANewRecordingNeverTakesTheNameOfAFileTheIndexDoesNotKnow) {
  ArchiveFixture fixture;
  std::vector<FakeRecording> songs = Songs(3);
  const auto put = [&](const std::string& name) {
    std::ofstream(fixture.Dir() / name, std::ios::binary) << "someone's " << name;
  };
  struct Run {
    std::size_t listed;
    std::vector<std::string> foreign;  // put into the folder before the run
    std::vector<std::string> expected;
  };
  // The first run starts from an empty index; the second knows the first two recordings and
  // meets a third.
  const Run runs[] = {
      {2, {"Song 1.m4a", "SONG 2.m4a.part"}, {"saved\tSong 1 (2).m4a", "saved\tSong 2 (2).m4a"}},
      {3,
       {"Song 3.m4a"},
       {"present\tSong 1 (2).m4a", "present\tSong 2 (2).m4a", "saved\tSong 3 (2).m4a"}},
  };
  // The folder has to exist before the first run so that the foreign files can be written into it.
  fs::create_directories(fixture.Dir());
  for (const Run& run : runs) {
    fixture.PutUser("77", std::vector<FakeRecording>(songs.begin(), songs.begin() + run.listed));
    for (const std::string& name : run.foreign) put(name);
    // Run one sees "Song 1.m4a" and "SONG 2.m4a.part" and saves as (2); run two keeps the names
    // its index gave and moves Song 3 past the foreign "Song 3.m4a".
    const test::CliResult result = fixture.Archive("77", {"--no-tags"});
    EXPECT_EQ(result.code, 0) << result.err;
    std::vector<std::string> ends;
    // Cutting at the last tab drops the title and keeps status and file name, which is all the
    // expected lines hold.
    for (const std::string& line : Lines(result.out))
      ends.push_back(line.substr(0, line.rfind('\t')));
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, run.expected);
    for (const std::string& name : run.foreign) {
      EXPECT_EQ(ReadFile(fixture.Dir() / name), "someone's " + name);
    }
  }
}
// Three kinds of failure in one run: s1 answers 503 once and then succeeds, s2 answers 404, and
// s3's song page names no audio address at all.
TEST(ArchiveCommand, RetriesA503AfterItsRetryAfterButNotA404OrAPageWithoutPlayAddress) {
  ArchiveFixture fixture;
  const auto songs = Songs(3);
  fixture.PutUser("8", songs);
  auto busy = std::make_shared<AudioServer>(songs[0].audio);
  busy->unavailableFirst = 1;
  fixture.ServeAudio("s1", busy);
  auto missing = std::make_shared<AudioServer>(songs[1].audio);
  missing->status = 404;
  fixture.ServeAudio("s2", missing);
  fixture.service.Put("/play?s=s3", {.body = "<title>No audio - Singrove</title>"});

  const test::CliResult result = fixture.Archive("8", {"--json", "--no-tags"});
  // Any failed recording makes the exit code 1, even though s1 was saved.
  EXPECT_EQ(result.code, 1);
  std::map<std::string, nlohmann::json> byShareId;
  for (const std::string& line : Lines(result.out)) {
    const nlohmann::json json = nlohmann::json::parse(line);
    byShareId[json["shareId"]] = json;
  }
  EXPECT_EQ(byShareId["s1"]["status"], "saved");
  // Two requests for s1: the 503 and the retry that succeeded; the 404 for s2 is asked once and
  // not retried, and s3's page is fetched once.
  EXPECT_EQ(busy->requests, 2);
  EXPECT_EQ(ReadFile(fixture.Dir() / "Song 1.m4a"), songs[0].audio);
  EXPECT_EQ(byShareId["s2"]["status"], "failed");
  EXPECT_EQ(byShareId["s2"]["reason"], "the audio answered 404");
  EXPECT_EQ(missing->requests, 1);
  EXPECT_EQ(byShareId["s3"]["status"], "failed");
  EXPECT_EQ(byShareId["s3"]["reason"], "the song page names no play address");
  EXPECT_EQ(fixture.RequestsTo("/play?s=s3").size(), 1u);
  EXPECT_NE(result.err.find("failed: Song 2.m4a: the audio answered 404"), std::string::npos);
  EXPECT_FALSE(fs::exists(fixture.Dir() / "Song 2.m4a"));
  // A failed download leaves neither a final file nor a .part file behind.
  EXPECT_TRUE(PartialFiles(fixture.Dir()).empty());

  // The failures are recorded and tried again by the next run.
  const auto index = IndexOf(fixture.Dir());
  EXPECT_EQ(index.at("s2").status, archive::EntryStatus::kFailed);
  EXPECT_EQ(index.at("s2").reason, "the audio answered 404");
  // Once s2's audio answers 200 and s3's page names an address, the next run takes up both
  // recorded failures and ends with 0.
  missing->status = 200;
  fixture.service.PutSong("s3", "x", fixture.service.Address(fixture.AudioTarget("s3")));
  EXPECT_EQ(fixture.Archive("8", {"--no-tags"}).code, 0);
}

// Each server cuts its first answer halfway, at 100000 of 200000 bytes, and the second request
// asks only for the rest, tied by If-Range to the ETag of the first answer.
TEST(ArchiveCommand, ResumesADownloadCutHalfwayWithARangeRequest) {
  ArchiveFixture fixture;
  const auto songs = Songs(4, 200000);
  fixture.PutUser("9", songs);
  std::vector<std::shared_ptr<AudioServer>> servers;
  for (const FakeRecording& song : songs) {
    servers.push_back(std::make_shared<AudioServer>(song.audio));
    servers.back()->cutFirst = 1;
    servers.back()->etag = "\"v" + song.shareId + "\"";
    fixture.ServeAudio(song.shareId, servers.back());
  }
  const test::CliResult result = fixture.Archive("9", {"--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  ExpectArchived(fixture.Dir(), songs);
  std::uint64_t sent = 0;
  for (std::size_t k = 0; k < songs.size(); ++k) {
    EXPECT_EQ(servers[k]->requests, 2);
    sent += servers[k]->bodyBytesSent;
    const auto requests = fixture.RequestsTo(fixture.AudioTarget(songs[k].shareId));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].HeaderValue("Range"), "");
    EXPECT_EQ(requests[1].HeaderValue("Range"), "bytes=100000-");
    // Only the rest of the same audio: a changed one would come whole.
    EXPECT_EQ(requests[1].HeaderValue("If-Range"), "\"v" + songs[k].shareId + "\"");
  }
  // Resuming sends about 200000 bytes per song, 800000 in all; starting over would send 300000 per
  // song, 1200000, well past the bound of 1.1 × 800000 = 880000.
  EXPECT_LE(static_cast<double>(sent), 1.1 * 4 * 200000);
}

// Audio comes in 20000-byte pieces 20 ms apart, so every download lasts long enough for downloads
// to overlap if the run allowed more than the two jobs given.
TEST(ArchiveCommand, NeverRunsMoreDownloadsThanJobsOrTwoListPagesAtOnce) {
  ArchiveFixture fixture;
  fixture.listPageDelay = std::chrono::milliseconds(30);
  const auto songs = Songs(40, 60000);
  fixture.PutUser("3", songs);
  for (const FakeRecording& song : songs) {
    auto server = std::make_shared<AudioServer>(song.audio);
    server->piece = 20000;
    server->gap = std::chrono::milliseconds(20);
    fixture.ServeAudio(song.shareId, server);
  }
  const test::CliResult result = fixture.Archive("3", {"--jobs", "2", "--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Lines(result.out).size(), 40u);
  EXPECT_LE(fixture.audioMost->load(), 2);
  EXPECT_GE(fixture.audioMost->load(), 1);
  // List pages are fetched one after another, never two at once, and each is delayed by 30 ms so
  // that any overlap would show.
  EXPECT_EQ(fixture.listMost->load(), 1);
  // Three list requests: with 15 recordings to a page, as the partial-listing test below shows, 40
  // recordings take pages of 15, 15 and 10.
  EXPECT_EQ(fixture.RequestsTo("/cgi/").size(), 3u);
}

TEST(ArchiveCommand, RecordingsNoLongerListedComeLastAsGoneAndStay) {
  ArchiveFixture fixture;
  auto songs = Songs(3);
  fixture.PutUser("4", songs);
  ASSERT_EQ(fixture.Archive("4", {"--no-tags"}).code, 0);
  // The second listing leaves out s2, which is reported last as gone while its file and its audio
  // stay in the folder.
  fixture.PutUser("4", {songs[0], songs[2]});
  const test::CliResult result = fixture.Archive("4", {"--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  const auto lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "gone\tSong 2.m4a\tSong 2");
  EXPECT_EQ(ReadFile(fixture.Dir() / "Song 2.m4a"), songs[1].audio);
  EXPECT_EQ(IndexOf(fixture.Dir()).at("s2").status, archive::EntryStatus::kGone);
}

// A page the run did not write is left as it is, with a warning, while the playlists and the
// counts file are still written.
TEST(ArchiveCommand, LeavesThePagePlaylistsAndCountsButNeverReplacesAForeignPage) {
  ArchiveFixture fixture;
  const auto songs = Songs(3);
  fixture.PutUser("6", songs);
  fs::create_directories(fixture.Dir());
  const std::string foreign = "<html><body>my own page</body></html>";
  std::ofstream(fixture.Dir() / "index.html", std::ios::binary) << foreign;

  const test::CliResult first = fixture.Archive("6", {"--no-tags"});
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(ReadFile(fixture.Dir() / "index.html"), foreign);
  EXPECT_NE(first.err.find("index.html was not made by singrove"), std::string::npos) << first.err;
  const std::string playlist = ReadFile(fixture.Dir() / "User 6.m3u8");
  for (const FakeRecording& song : songs) {
    EXPECT_NE(playlist.find("\n" + song.title + ".m4a"), std::string::npos) << playlist;
  }
  // The counts file gets one JSON line per run that changed something; the second run below
  // changes nothing and adds no line.
  EXPECT_EQ(Lines(ReadFile(fixture.Dir() / "singrove-counts.jsonl")).size(), 1u);

  // Without the foreign page the next run writes its own; nothing changed, so no counts line.
  fs::remove(fixture.Dir() / "index.html");
  const test::CliResult again = fixture.Archive("6", {"--no-tags"});
  EXPECT_EQ(again.code, 0) << again.err;
  const std::string page = ReadFile(fixture.Dir() / "index.html");
  // The run marks its own page with a generator meta tag, which is what lets it tell its own page
  // from a foreign one.
  EXPECT_NE(page.find("<meta name=\"generator\""), std::string::npos);
  EXPECT_NE(page.find("Song 3"), std::string::npos);
  EXPECT_EQ(Lines(ReadFile(fixture.Dir() / "singrove-counts.jsonl")).size(), 1u);
}

// The page and playlists with their bytes and modification times.
struct CatalogueFiles {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  bool operator==(const CatalogueFiles&) const = default;
};

// Names go through Utf8Path so that the non-ASCII playlist name opens on every system.
CatalogueFiles CatalogueFilesOf(const fs::path& dir, const std::vector<std::string>& names) {
  CatalogueFiles state;
  for (const std::string& name : names) {
    state.files[name] = {ReadFile(dir / test::Utf8Path(name)),
                         fs::last_write_time(dir / test::Utf8Path(name))};
  }
  return state;
}

TEST(ArchiveCommand, ASecondRunThatChangesNothingLeavesThePageAndPlaylistsUntouched) {
  ArchiveFixture fixture;
  auto songs = Songs(4);
  fixture.PutUser("8", songs);
  ASSERT_EQ(fixture.Archive("8", {"--no-tags"}).code, 0);
  const std::vector<std::string> names = {"index.html", "User 8.m3u8", "最新.m3u8"};
  // Set back in time: a file written again, even within the same second, shows it.
  for (const std::string& name : names) {
    const fs::path path = fixture.Dir() / test::Utf8Path(name);
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
  }
  const CatalogueFiles before = CatalogueFilesOf(fixture.Dir(), names);

  const test::CliResult again = fixture.Archive("8", {"--no-tags"});
  EXPECT_EQ(again.code, 0) << again.err;
  // Nothing changed in the listing, so the page and playlists keep both their content and their
  // times.
  EXPECT_TRUE(CatalogueFilesOf(fixture.Dir(), names) == before);

  // A recording no longer listed moves to the end of the page and of the playlist of all; the
  // latest stays.
  fixture.PutUser("8", {songs[0], songs[2], songs[3]});
  const test::CliResult changed = fixture.Archive("8", {"--no-tags"});
  EXPECT_EQ(changed.code, 0) << changed.err;
  const CatalogueFiles after = CatalogueFilesOf(fixture.Dir(), names);
  // The page and the playlist of all are rewritten because s2 moved to their end; the latest
  // playlist is compared whole below and must keep both bytes and time.
  for (const std::string name : {"index.html", "User 8.m3u8"}) {
    EXPECT_NE(after.files.at(name).second, before.files.at(name).second) << name;
  }
  EXPECT_NE(after.files.at("index.html").first, before.files.at("index.html").first);
  EXPECT_EQ(after.files.at("最新.m3u8"), before.files.at("最新.m3u8"));
}

// The second list page answers 404 while the first is read; Song 3, on the first page, was removed
// beforehand and is saved again.
TEST(ArchiveCommand, AListingNotReadWholeExitsWith1AndStillArchivesWhatItRead) {
  ArchiveFixture fixture;
  const auto songs = Songs(20);
  fixture.PutUser("6", songs);
  ASSERT_EQ(fixture.Archive("6", {"--no-tags"}).code, 0);
  fixture.service.PutHandler(FakeService::ListTarget(2, "6"),
                             [](const test::RecordedRequest&, test::Connection& connection) {
                               connection.Send(test::HttpResponse(404, "Not Found"));
                             });
  fs::remove(fixture.Dir() / "Song 3.m4a");
  const test::CliResult result = fixture.Archive("6", {"--no-tags"});
  // The unread page alone makes the exit code 1, though every recording that was read ends present
  // or saved.
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("list page 2 of 2 answered 404"), std::string::npos) << result.err;
  const auto lines = Lines(result.out);
  EXPECT_EQ(lines.size(), 15u);  // no "gone" for the recordings of the page not read
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "saved\tSong 3.m4a\tSong 3"), 1);
}

// The run asks only for the profile page, with no list page, and writes no output lines.
TEST(ArchiveCommand, AUserWithoutWorksHasNothingToDo) {
  ArchiveFixture fixture;
  fixture.PutUser("10", {});
  const test::CliResult result = fixture.Archive("10");
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(fixture.service.Requests(), std::vector<std::string>{"/personal?uid=10"});
}

// Tags are written here (no --no-tags): a real MP4 tone gets its title and the play page address
// as comment, while audio that is not MP4 is kept byte for byte and recorded as untagged.
TEST(ArchiveCommand, TagsAnMp4FileAndLeavesAnythingElseAsItCame) {
  ArchiveFixture fixture;
  const auto tone = demo::ToneAudio();
  const std::string mp4(reinterpret_cast<const char*>(tone.data()), tone.size());
  fixture.PutUser("11", {{"晚风 Live", "t1", mp4}, {"Plain", "t2", "not an mp4 file"}});
  const test::CliResult result = fixture.Archive("11");
  EXPECT_EQ(result.code, 0) << result.err;

  const fs::path tagged = fixture.Dir() / fs::path(u8"晚风 Live.m4a");  // UTF-8 on every system
  TagLib::MP4::File file(tagged.c_str());
  ASSERT_TRUE(file.isValid());
  EXPECT_EQ(file.tag()->title().to8Bit(true), "晚风 Live");
  EXPECT_EQ(file.tag()->comment().to8Bit(true), fixture.service.Address("/play?s=t1"));
  EXPECT_EQ(ReadFile(fixture.Dir() / "Plain.m4a"), "not an mp4 file");
  const auto index = IndexOf(fixture.Dir());
  EXPECT_EQ(index.at("t1").reason, "");
  // The digest and size in the index are those of the file after tagging, which is why a second
  // run finds it present instead of fetching it again.
  EXPECT_EQ(index.at("t1").sha256, FileSha256(tagged));
  EXPECT_EQ(index.at("t1").bytes, fs::file_size(tagged));
  EXPECT_EQ(index.at("t2").reason, "untagged");

  // A second run finds both complete.
  for (const std::string& line : Lines(fixture.Archive("11").out)) {
    EXPECT_TRUE(line.starts_with("present")) << line;
  }
}

// Each command line below is missing an argument, has a bad value or an unknown option, or has one
// argument too many; all exit 2 with the usage text, while --help exits 0.
TEST(ArchiveCommand, RefusesAWrongCommandLine) {
  const std::vector<std::vector<std::string>> wrong = {
      {"archive"},
      {"archive", "12"},
      {"archive", "12a", "dir"},
      {"archive", "--jobs", "0", "1", "dir"},
      {"archive", "--jobs", "9", "1", "dir"},
      {"archive", "--jobs"},
      {"archive", "--limit-rate", "fast", "1", "dir"},
      {"archive", "--bogus", "1", "dir"},
      {"archive", "1", "dir", "more"},
  };
  for (const auto& arguments : wrong) {
    const test::CliResult result = test::RunCli(arguments);
    // The last argument is printed on failure to tell the cases apart.
    EXPECT_EQ(result.code, 2) << arguments.back();
    EXPECT_NE(result.err.find("Usage: singrove archive"), std::string::npos);
  }
  EXPECT_EQ(test::RunCli({"archive", "--help"}).code, 0);
}

// The folder path is a regular file, so the run stops with 1 before sending any request.
TEST(ArchiveCommand, SaysWhenTheFolderCannotBeUsed) {
  ArchiveFixture fixture;
  fixture.PutUser("17", Songs(1));
  std::ofstream(fixture.Dir()) << "a file, not a folder";
  const test::CliResult result = fixture.Archive("17");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("cannot be made or is no folder"), std::string::npos) << result.err;
  EXPECT_TRUE(fixture.service.Requests().empty());
}

// The archive's requests, on the wire, are the window's: its pages as the page fetcher sends
// them and its audio as the single save sends it.
TEST(ArchiveRequests, GoOutAsTheWindowsDo) {
  ArchiveFixture fixture;
  const auto songs = Songs(1);
  fixture.PutUser("12", songs);
  ASSERT_EQ(fixture.Archive("12", {"--no-tags"}).code, 0);
  const auto archivePage = fixture.RequestsTo("/play?s=s1").at(0);
  const auto archiveAudio = fixture.RequestsTo(fixture.AudioTarget("s1")).at(0);

  // Clearing leaves only the window's own requests, so at(0) below picks those and not the
  // archive's.
  fixture.service.ClearRequests();
  FetchPage(fixture.service.Address("/play?s=s1"));
  FetchWithRequestObject(fixture.service.Address(fixture.AudioTarget("s1")));
  const auto windowPage = fixture.RequestsTo("/play?s=s1").at(0);
  const auto windowAudio = fixture.RequestsTo(fixture.AudioTarget("s1")).at(0);
  // Both the request line and the full list of header lines must match, including their order.
  EXPECT_EQ(archivePage.requestLine, windowPage.requestLine);
  EXPECT_EQ(archivePage.headerLines, windowPage.headerLines);
  EXPECT_EQ(archiveAudio.requestLine, windowAudio.requestLine);
  EXPECT_EQ(archiveAudio.headerLines, windowAudio.headerLines);
}

// The engine itself, as the archive window will drive it: observed item by item, in one session
// whose connections are reused.
class CountingObserver final : public archive::ArchiveObserver {
 public:
  void OnItemAdded(std::size_t, const archive::ArchiveItem&) override { ++added; }
  // A set counts each recording once however many progress changes it reports while downloading.
  void OnItemChanged(std::size_t, const archive::ArchiveItem& item) override {
    if (item.state == archive::ItemState::kDownloading) downloading.insert(item.shareId);
  }
  void OnItemEnded(std::size_t, const archive::ArchiveItem& item) override {
    ended.push_back(item.shareId);
  }
  void OnFinished(const archive::ArchiveTotals& totals) override { finished = totals; }

  int added = 0;
  std::set<std::string> downloading;
  std::vector<std::string> ended;
  std::optional<archive::ArchiveTotals> finished;
};

TEST(ArchiveRun, TellsItsObserverEveryStepAndReusesItsConnections) {
  ArchiveFixture fixture;
  const auto songs = Songs(30);
  fixture.PutUser("13", songs);
  CountingObserver observer;
  // The engine is driven directly, without the command line, with three jobs and no tags.
  archive::ArchiveRun run({.uid = "13", .folder = fixture.Dir(), .jobs = 3, .tags = false},
                          &observer);
  std::string error;
  ASSERT_TRUE(run.Run(&error)) << error;
  EXPECT_TRUE(run.Complete());
  EXPECT_EQ(observer.added, 30);
  EXPECT_EQ(observer.downloading.size(), 30u);
  EXPECT_EQ(observer.ended.size(), 30u);
  ASSERT_TRUE(observer.finished);
  EXPECT_EQ(observer.finished->saved, 30u);
  // 30 recordings of 3000 bytes each give 90000 bytes received.
  EXPECT_EQ(observer.finished->bytesReceived, 30u * 3000);
  EXPECT_EQ(run.Listing().worksCount, 30);
  EXPECT_EQ(run.Listing().profileTitle, "User 13");
  // 93 requests over a handful of kept-alive connections, not one each.
  EXPECT_LE(run.ConnectionsOpened(), 12u);
  ExpectArchived(fixture.Dir(), songs);
}

// Two recordings of 400 KiB served in 16 KiB pieces 10 ms apart leave time to pause in the middle;
// s2 is then served by a server answering 404.
TEST(ArchiveRun, PausesKeepingPartialDownloadsResumesAndRetriesAFailedItem) {
  ArchiveFixture fixture;
  const auto songs = Songs(2, 400 * 1024);
  fixture.PutUser("14", songs);
  for (const FakeRecording& song : songs) {
    auto server = std::make_shared<AudioServer>(song.audio);
    server->piece = 16 * 1024;
    server->gap = std::chrono::milliseconds(10);
    fixture.ServeAudio(song.shareId, server);
  }
  auto missing = std::make_shared<AudioServer>(songs[1].audio);
  missing->status = 404;
  fixture.ServeAudio("s2", missing);
  archive::ArchiveRun run({.uid = "14", .folder = fixture.Dir(), .jobs = 2, .tags = false});
  std::string error;
  // Start prepares the run and Step advances it for up to the given time, returning false once
  // nothing is left to do; the loops below rely on that.
  ASSERT_TRUE(run.Start(&error)) << error;
  const auto item = [&run](std::size_t k) { return run.Items().at(k); };
  // Runs until the first song holds part of its audio, then pauses.
  while (run.Step(std::chrono::milliseconds(20)) &&
         (run.Items().empty() || item(0).received == 0)) {
  }
  ASSERT_FALSE(run.Items().empty());
  ASSERT_EQ(item(0).state, archive::ItemState::kDownloading);
  // After the pause, a few steps let the download stop; the item goes back to waiting and its
  // .part file keeps the bytes already received.
  run.Pause();
  for (int k = 0; k < 20 && run.Step(std::chrono::milliseconds(10)); ++k) {
  }
  EXPECT_EQ(item(0).state, archive::ItemState::kWaiting);
  // The partial file holds more than nothing and less than the whole audio, which shows the pause
  // came in the middle.
  const std::uint64_t held = fs::file_size(fixture.Dir() / "Song 1.m4a.part");
  EXPECT_GT(held, 0u);
  EXPECT_LT(held, songs[0].audio.size());

  run.Resume();
  while (run.Step(std::chrono::milliseconds(20))) {
  }
  EXPECT_EQ(item(0).state, archive::ItemState::kSaved);
  EXPECT_EQ(ReadFile(fixture.Dir() / "Song 1.m4a"), songs[0].audio);
  EXPECT_EQ(item(1).state, archive::ItemState::kFailed);
  // The run is not complete while any item has failed.
  EXPECT_FALSE(run.Complete());

  missing->status = 200;
  // Retry puts the failed item back in line; the stepping loop then saves it, and the run becomes
  // complete.
  run.Retry(1);
  while (run.Step(std::chrono::milliseconds(20))) {
  }
  EXPECT_EQ(item(1).state, archive::ItemState::kSaved);
  EXPECT_TRUE(run.Complete());
  ExpectArchived(fixture.Dir(), songs);
}

// The index is given a torn last line before the second run, which then meets s3 gone, s1 and s2
// present, s4 new and s5 failing.
TEST(ArchiveRun, HoldsItsIndexEntriesAsTheFileReadsBackAfterEveryKindOfEnd) {
  ArchiveFixture fixture;
  const auto songs = Songs(5);
  fixture.PutUser("15", {songs[0], songs[1], songs[2]});
  ASSERT_EQ(fixture.Archive("15", {"--no-tags"}).code, 0);
  // A torn last line, a recording gone, one present, one saved, one failing.
  std::ofstream(fixture.Dir() / archive::kIndexFileName, std::ios::binary | std::ios::app)
      << "{\"uid\":\"15\",\"shareId\":\"s9\",\"sta";
  fixture.PutUser("15", {songs[0], songs[1], songs[3], songs[4]});
  auto missing = std::make_shared<AudioServer>(songs[4].audio);
  missing->status = 404;
  fixture.ServeAudio("s5", missing);
  archive::ArchiveRun run({.uid = "15", .folder = fixture.Dir(), .jobs = 2, .tags = false});
  std::string error;
  ASSERT_TRUE(run.Run(&error)) << error;
  ASSERT_EQ(run.Items().size(), 5u);

  // Entries are compared through IndexLine, the text written to the index file, so the entries the
  // run holds must equal what the file reads back.
  const auto lines = [](const std::vector<archive::IndexEntry>& entries) {
    std::vector<std::string> all;
    for (const archive::IndexEntry& entry : entries) all.push_back(archive::IndexLine(entry));
    return all;
  };
  const std::vector<archive::IndexEntry> onDisk =
      archive::ReadIndex(fixture.Dir() / archive::kIndexFileName).entries;
  ASSERT_NE(run.IndexEntries(), nullptr);
  EXPECT_EQ(lines(*run.IndexEntries()), lines(onDisk));
  // Five entries: the torn s9 line is dropped, and s1 to s3 keep their first-run order ahead of
  // the new s4 and s5, so s3 (gone) is at 2 and s5 (failed) at 4.
  ASSERT_EQ(onDisk.size(), 5u);
  EXPECT_EQ(onDisk[2].status, archive::EntryStatus::kGone);
  EXPECT_EQ(onDisk[4].status, archive::EntryStatus::kFailed);

  missing->status = 200;
  // The item for s5 is looked up by share id, so the test does not depend on the order of Items.
  std::size_t failed = 0;
  while (failed < run.Items().size() && run.Items()[failed].shareId != "s5") ++failed;
  ASSERT_EQ(run.Items().at(failed).state, archive::ItemState::kFailed);
  run.Retry(failed);
  while (run.Step(std::chrono::milliseconds(20))) {
  }
  // After the retry saves s5, the entries the run holds still match the file line for line.
  EXPECT_EQ(lines(*run.IndexEntries()),
            lines(archive::ReadIndex(fixture.Dir() / archive::kIndexFileName).entries));
}

// Three recordings of 50000 bytes, 150000 in all, under a limit of 2M still arrive whole.
TEST(ArchiveCommand, ALimitedRateStillSavesEverything) {
  ArchiveFixture fixture;
  const auto songs = Songs(3, 50000);
  fixture.PutUser("15", songs);
  const test::CliResult result = fixture.Archive("15", {"--limit-rate", "2M", "--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  ExpectArchived(fixture.Dir(), songs);
}

}  // namespace
}  // namespace singrove
