// The catalogue of an archive folder: the page keeps the service's texts as data, the playlists
// read back to the files in the folder, and files that are not ours are left as they were.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue/Catalogue.h"
#include "catalogue/PageData.h"
#include "catalogue/PageTemplate.h"
#include "catalogue/Playlists.h"
#include "platform/files/FileNames.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Utf8Path.h"

namespace singrove::catalogue {
namespace {

using test::ReadFile;
using test::TemporaryFolder;

// One playable line of a playlist together with the #EXTINF text that stood before it; info stays
// "" when no such directive came first.
struct PlaylistEntry {
  std::string info;  // after "#EXTINF:"
  std::string name;
};

// Reads an extended M3U playlist as a player does: "#" lines are directives or comments.
std::vector<PlaylistEntry> ParsePlaylist(const std::string& text, bool* extended) {
  std::vector<PlaylistEntry> entries;
  // Holds the most recent #EXTINF text until a name line takes it.
  std::string info;
  *extended = text.starts_with("#EXTM3U\n");
  for (const std::string& line : test::Lines(text)) {
    if (line.starts_with("#EXTINF:")) {
      // 8 is the length of "#EXTINF:", so info keeps only what follows, e.g. "1,晚/风 歌手 - 晚风".
      info = line.substr(8);
    } else if (!line.empty() && !line.starts_with('#')) {
      // A name takes the pending info and clears it, so a directive applies to the very next name
      // only. Blank lines and every other "#" line are skipped, which is why a file named "#1
      // 冠军.m4a" must be listed as "./#1 冠军.m4a" to be seen at all.
      entries.push_back({info, line});
      info.clear();
    }
  }
  return entries;
}

// Keeps the file names in playlist order, dropping the #EXTINF text.
std::vector<std::string> Names(const std::vector<PlaylistEntry>& entries) {
  std::vector<std::string> names;
  for (const PlaylistEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// The data embedded in a page, as the page's script reads it.
nlohmann::json EmbeddedData(const std::string& page) {
  const std::string start = "<script type=\"application/json\" id=\"catalogue-data\">";
  // The data ends at the first "</script>" after the tag, so the JSON must never hold that
  // sequence itself; the page test counts script ends for that reason.
  const std::size_t from = page.find(start) + start.size();
  return nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
}

TEST(CataloguePage, KeepsHostileTitlesAsDataAndEncodesFileAddresses) {
  TemporaryFolder folder;
  const test::FixtureFolder made =
      test::MakeArchiveFolder(folder.Path(), test::VariedRecordings(), "</script><b>歌手</b>");
  const CatalogueInput& input = made.input;
  const CatalogueResult result = WriteCatalogue(input);
  ASSERT_TRUE(result.Succeeded());
  const std::string page = ReadFile(folder.Path() / "index.html");

  EXPECT_NE(page.find("<html lang=\"zh-CN\">"), std::string::npos);
  // kPageMark is what a page written here carries; the writer test below shows that a page without
  // it is left untouched.
  EXPECT_NE(page.find(kPageMark), std::string::npos);
  // Only the page's own two scripts end, and no markup of the titles stands in it.
  std::size_t scriptEnds = 0;
  // Searching for "</script" without the ">" also counts a variant such as "</script >"; each
  // search restarts one byte past the last hit.
  for (std::size_t at = page.find("</script"); at != std::string::npos;
       at = page.find("</script", at + 1)) {
    ++scriptEnds;
  }
  EXPECT_EQ(scriptEnds, 2u);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<!-- 注释"), std::string::npos);
  // Every href is a relative name in the folder, so no absolute address appears in the page.
  EXPECT_EQ(page.find("http://"), std::string::npos);
  EXPECT_EQ(page.find("https://"), std::string::npos);

  const nlohmann::json data = EmbeddedData(page);
  EXPECT_EQ(data["singer"], "</script><b>歌手</b>");
  EXPECT_EQ(data["uid"], "10037");
  EXPECT_EQ(data["kept"], 7);  // every file in the folder, the gone one's included
  std::vector<std::string> titles;
  for (const auto& recording : data["recordings"]) titles.push_back(recording["title"]);
  // Eight recordings in index order, while kept is 7 because the failure has no file.
  EXPECT_EQ(titles, (std::vector<std::string>{"晚风", "城南旧事 100%", "#1 冠军", "音频已删除",
                                              test::kHostileTitles[0], test::kHostileTitles[1],
                                              test::kHostileTitles[2], "旧歌"}));
  // The href percent-encodes the title's UTF-8 bytes; the space becomes %20 and "%" becomes %25,
  // so "100%" is not read as an escape.
  EXPECT_EQ(data["recordings"][1]["href"], "%E5%9F%8E%E5%8D%97%E6%97%A7%E4%BA%8B%20100%25.m4a");
  // "#" becomes %23, so a browser does not take the rest of the name as a fragment.
  EXPECT_EQ(data["recordings"][2]["href"], "%231%20%E5%86%A0%E5%86%9B.m4a");
  EXPECT_EQ(data["recordings"][3]["href"], "");  // a failure without a file plays nothing
  EXPECT_EQ(data["recordings"][3]["status"], "failed");
  EXPECT_EQ(data["recordings"][3]["reason"], "HTTP 404");
  EXPECT_EQ(data["recordings"][7]["status"], "gone");
  EXPECT_EQ(data["recordings"][0]["seconds"], 1);  // its playing time, from the index
  EXPECT_EQ(data["recordings"][0]["firstSaved"], "2026-12-01T08:00:00Z");
}

// Only letters, digits and "-", "_", ".", "~" pass through. "/" is encoded too, so an href cannot
// point into a subfolder, and "歌" gives one upper-case %XX per UTF-8 byte.
TEST(CataloguePage, PercentEncodesEveryByteButUnreservedOnes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"a-Z_0.9~", "a-Z_0.9~"},
      {"a b/c?d#e%f&g", "a%20b%2Fc%3Fd%23e%25f%26g"},
      {"\"<'>", "%22%3C%27%3E"},
      {"歌", "%E6%AD%8C"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PercentEncoded(in), out) << in;
}

// Keys come in a fixed order with no spaces. shareId is written as "id", playingSeconds as
// "seconds" and playsAdded as "added".
TEST(CataloguePage, WritesItsDataAsCompactJsonWithTheLibrarysEscapes) {
  const struct {
    PageData data;
    // A recording with fileHere false gets href "" even when one was set. An unset playingSeconds
    // becomes null, and the other fields fall back to their defaults.
    std::string json;
  } cases[] = {
      {PageData{.singer = "s", .uid = "1", .lastArchived = "t"},
       R"({"singer":"s","uid":"1","lastArchived":"t","kept":0,"totalBytes":0,"totalSeconds":0,)"
       R"("recordings":[]})"},
      {PageData{.singer = "a\"b\\c\n\x01</script>",
                .uid = "10037",
                .lastArchived = "2026-12-01T08:00:00Z",
                .recordings = {{.shareId = "x",
                                .title = "bad \xff\xfe byte \xe6\xad",
                                .href = "%E6%AD%8C.m4a",
                                .fileHere = true,
                                .playingSeconds = -1,
                                .comments = -3,
                                .plays = 18446744073,
                                .playsAdded = 2,
                                .bytes = 18446744073709551615u,
                                .firstSaved = "f",
                                .status = archive::EntryStatus::kGone,
                                .reason = "\t"},
                               {.shareId = "y", .href = "kept out", .fileHere = false}},
                .kept = 1,
                .totalBytes = 5,
                .totalSeconds = -1},
       R"({"singer":"a\"b\\c\n\u0001\u003c/script>","uid":"10037",)"
       R"("lastArchived":"2026-12-01T08:00:00Z","kept":1,"totalBytes":5,"totalSeconds":-1,)"
       R"("recordings":[{"id":"x","title":"bad )"
       "\xef\xbf\xbd\xef\xbf\xbd byte \xef\xbf\xbd"
       R"(","href":"%E6%AD%8C.m4a","seconds":-1,"plays":18446744073,"added":2,"comments":-3,)"
       R"("bytes":18446744073709551615,"firstSaved":"f","status":"gone","reason":"\t"},)"
       R"({"id":"y","title":"","href":"","seconds":null,"plays":0,"added":0,"comments":0,)"
       R"("bytes":0,"firstSaved":"","status":"saved","reason":""}]})"},
  };
  // The comparison is byte for byte, so any change of spacing or key order fails.
  for (const auto& [data, json] : cases) EXPECT_EQ(PageDataJson(data), json);
}

TEST(CataloguePlaylists, ReadBackToTheFilesInTheFolderGoneLast) {
  TemporaryFolder folder;
  test::FixtureFolder made =
      test::MakeArchiveFolder(folder.Path(), test::VariedRecordings(), "晚/风 歌手");
  CatalogueInput& input = made.input;
  // savedByRun names the share ids that this run saved; only they go into 最新.m3u8.
  input.savedByRun = {"h1", "s2"};
  const CatalogueResult result = WriteCatalogue(input);
  ASSERT_TRUE(result.Succeeded());
  // The written list is the page, then the singer's playlist, then the latest playlist.
  EXPECT_EQ(result.written,
            (std::vector<std::string>{"index.html", "晚_风 歌手.m3u8", "最新.m3u8"}));

  bool extended = false;
  const std::string all = ReadFile(folder.Path() / test::Utf8Path("晚_风 歌手.m3u8"));
  EXPECT_NE(all.find(kPlaylistMark), std::string::npos);
  const std::vector<PlaylistEntry> entries = ParsePlaylist(all, &extended);
  EXPECT_TRUE(extended);
  // Files come in index order, with the gone recording last. The failure without a file is absent,
  // and the three hostile titles are stored as h1 to h3.
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"晚风.m4a", "城南旧事 100%.m4a", "./#1 冠军.m4a", "h1.m4a",
                                      "h2.m4a", "h3.m4a", "旧歌.m4a"}));
  // Every listed name must open as a file, so the "./" prefix must resolve too.
  for (const PlaylistEntry& entry : entries) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / test::Utf8Path(entry.name)))
        << entry.name;
  }
  // The info is "seconds,singer - title", with seconds taken from the index.
  EXPECT_EQ(entries[0].info, "1,晚/风 歌手 - 晚风");
  // -1 stands where the playing time is not known.
  EXPECT_EQ(entries[3].info, "-1,晚/风 歌手 - " + test::kHostileTitles[0]);

  const std::vector<PlaylistEntry> latest =
      ParsePlaylist(ReadFile(folder.Path() / test::Utf8Path("最新.m3u8")), &extended);
  EXPECT_TRUE(extended);
  // These come in index order rather than in savedByRun's order.
  EXPECT_EQ(Names(latest), (std::vector<std::string>{"城南旧事 100%.m4a", "h1.m4a"}));
}

// An empty singer names the playlist after the uid.
TEST(CataloguePlaylists, TheLatestIsRewrittenOnlyByARunThatSaved) {
  TemporaryFolder folder;
  test::FixtureFolder made = test::MakeArchiveFolder(folder.Path(), test::VariedRecordings(), "");
  CatalogueInput& input = made.input;
  input.savedByRun = {"s1"};
  ASSERT_TRUE(WriteCatalogue(input).Succeeded());
  // With nothing saved, the second run neither lists nor rewrites 最新.m3u8, so it keeps the first
  // run's single entry.
  input.savedByRun.clear();
  const CatalogueResult result = WriteCatalogue(input);
  EXPECT_EQ(result.written, (std::vector<std::string>{"index.html", "10037.m3u8"}));
  bool extended = false;
  EXPECT_EQ(Names(ParsePlaylist(ReadFile(folder.Path() / test::Utf8Path("最新.m3u8")), &extended)),
            std::vector<std::string>{"晚风.m4a"});
}

// An empty or blank name falls back to the uid. "/" and "\\" become "_", and leading dots are
// dropped. "最新" would clash with the latest playlist, so it also gives the uid.
TEST(CataloguePlaylists, NamesTheSingersPlaylistAsFilesAreNamed) {
  const struct {
    std::string singer;
    std::string name;
  } cases[] = {
      {"", "10037.m3u8"},      {"歌手", "歌手.m3u8"},  {"a/b\\c", "a_b_c.m3u8"},
      {"..隐藏", "隐藏.m3u8"}, {"最新", "10037.m3u8"}, {"  ", "10037.m3u8"},
  };
  for (const auto& [singer, name] : cases) {
    // Utf8OfPath turns the path back into UTF-8, so the comparison does not depend on the
    // platform's path encoding.
    EXPECT_EQ(Utf8OfPath(SingerPlaylistName(singer, "10037")), name) << singer;
  }
}

// A page without kPageMark or a playlist without kPlaylistMark counts as foreign. It is reported
// in result.foreign and left byte for byte, yet the run still succeeds.
TEST(CatalogueWriter, LeavesFilesItDidNotMakeAndReplacesItsOwn) {
  TemporaryFolder folder;
  const test::FixtureFolder made =
      test::MakeArchiveFolder(folder.Path(), test::VariedRecordings(), "歌手");
  const CatalogueInput& input = made.input;
  const std::string foreignPage = "<!DOCTYPE html><title>我的相册</title>\n";
  const std::string foreignList = "#EXTM3U\nmine.mp3\n";
  std::ofstream(folder.Path() / "index.html", std::ios::binary) << foreignPage;
  std::ofstream(folder.Path() / test::Utf8Path("歌手.m3u8"), std::ios::binary) << foreignList;

  // A second run behaves the same, so nothing from the first run makes the files ours.
  for (int run = 0; run < 2; ++run) {
    const CatalogueResult result = WriteCatalogue(input);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.foreign, (std::vector<std::string>{"index.html", "歌手.m3u8"}));
    EXPECT_TRUE(result.written.empty());
    EXPECT_EQ(ReadFile(folder.Path() / "index.html"), foreignPage);
    EXPECT_EQ(ReadFile(folder.Path() / test::Utf8Path("歌手.m3u8")), foreignList);
  }

  std::filesystem::remove(folder.Path() / "index.html");
  // The foreign 歌手.m3u8 is still refused, so only the page is written.
  ASSERT_EQ(WriteCatalogue(input).written, std::vector<std::string>{"index.html"});
  const std::string first = ReadFile(folder.Path() / "index.html");
  CatalogueInput renamed = input;
  renamed.singer = "新名字";
  // The new name gives a new playlist name; the foreign 歌手.m3u8 stays as it was.
  const CatalogueResult again = WriteCatalogue(renamed);
  EXPECT_EQ(again.written, (std::vector<std::string>{"index.html", "新名字.m3u8"}));
  // The page is now the writer's own, so it is replaced, and it holds the new singer.
  EXPECT_NE(ReadFile(folder.Path() / "index.html"), first);
  EXPECT_NE(ReadFile(folder.Path() / "index.html").find("新名字"), std::string::npos);
}

}  // namespace
}  // namespace singrove::catalogue
