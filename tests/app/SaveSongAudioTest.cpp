#include "app/ResolveSongPage.h"
#include "app/SaveSongAudio.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
#include "platform/files/LongPaths.h"
#include "tests/app/FlowFixture.h"
#include "tests/support/Repeated.h"
#include "tests/support/Utf8Path.h"

namespace singrove {
namespace {

// A listing of three songs whose audio the service serves, and saves answered into the desktop.
class SaveSongAudioTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    service_.PutUser("u", "U", 3, 3);
    for (int k = 1; k <= 3; ++k) {
      const std::string n = std::to_string(k);
      service_.PutSong("u-" + n, Gbk("歌") + n + " ", service_.Address("/audio/" + n));
      service_.Put("/audio/" + n, {.body = std::string("AUDIO\0", 6) + n});
    }
    toolkit_.SetEditText(kUserIdBox, "u");
    toolkit_.Click(kQueryButton);
    service_.ClearRequests();
    toolkit_.AnswerSaveDialog(
        [](const SaveDialogRequest& request) -> std::optional<std::filesystem::path> {
          return request.initialFolder / request.fileName;
        });
  }
  std::string Saved(int k) const {
    return Read(home_ / "Desktop" / test::Utf8Path("歌" + std::to_string(k) + " .m4a"));
  }
  static std::string Audio(int k) { return std::string("AUDIO\0", 6) + std::to_string(k); }
};

TEST_F(SaveSongAudioTest, ALeftPressResolvesTheRowSelectedBeforeIt) {
  EXPECT_TRUE(toolkit_.PressGrid(2, HeadlessToolkit::Button::Left));
  EXPECT_TRUE(service_.Requests().empty());  // nothing was selected before this press
  EXPECT_EQ(gSongTitle, "");
  EXPECT_EQ(toolkit_.GridCurrentRow(), 2);

  EXPECT_TRUE(toolkit_.PressGrid(3, HeadlessToolkit::Button::Left));
  EXPECT_EQ(service_.Requests(), std::vector<std::string>{"/play?s=u-2"});
  EXPECT_EQ(gSongTitle, Gbk("歌2 "));
  EXPECT_EQ(gPlayUrl, service_.Address("/audio/2"));
  EXPECT_NE(gSongPage.find("playurl"), Text::npos);
  EXPECT_EQ(toolkit_.GridCurrentRow(), 3);
  EXPECT_TRUE(toolkit_.SaveDialogs().empty());
}

TEST_F(SaveSongAudioTest, ARightPressSavesTheRowSelectedBeforeIt) {
  EXPECT_TRUE(toolkit_.PressGrid(1, HeadlessToolkit::Button::Right));
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_TRUE(toolkit_.SaveDialogs().empty());
  EXPECT_EQ(toolkit_.GridCurrentRow(), 1);

  EXPECT_TRUE(toolkit_.PressGrid(3, HeadlessToolkit::Button::Right));
  EXPECT_EQ(service_.Requests(), (std::vector<std::string>{"/play?s=u-1", "/audio/1"}));
  ASSERT_EQ(toolkit_.SaveDialogs().size(), 1u);
  EXPECT_EQ(toolkit_.SaveDialogs()[0].fileName, test::Utf8Path("歌1 .m4a"));
  EXPECT_EQ(toolkit_.SaveDialogs()[0].filter, "*.m4a");
  EXPECT_EQ(toolkit_.SaveDialogs()[0].initialFolder, Desktop());
  EXPECT_EQ(Saved(1), Audio(1));
  EXPECT_EQ(toolkit_.Messages(), std::vector<Text>{Gbk("保存成功")});
  EXPECT_EQ(toolkit_.GridCurrentRow(), 3);
  EXPECT_EQ(gSingleMode, 0);
}

TEST_F(SaveSongAudioTest, ResolveAndDownloadPrefersTheSelectedRowToTheTypedAddress) {
  toolkit_.SetEditText(kSongAddressBox, "");
  EXPECT_TRUE(toolkit_.Click(kResolveButton));  // asks for "" and finds nothing to save
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_EQ(gPlayUrl, "");

  toolkit_.SetEditText(kSongAddressBox, service_.Address("/play?s=u-3"));
  EXPECT_TRUE(toolkit_.Click(kResolveButton));
  EXPECT_EQ(Saved(3), Audio(3));

  toolkit_.SelectRow(2);
  EXPECT_TRUE(toolkit_.Click(kResolveButton));
  EXPECT_EQ(Saved(2), Audio(2));
  EXPECT_EQ(service_.Requests(),
            (std::vector<std::string>{"/play?s=u-3", "/audio/3", "/play?s=u-2", "/audio/2"}));
  EXPECT_EQ(toolkit_.Messages(), (std::vector<Text>{Gbk("保存成功"), Gbk("保存成功")}));
  EXPECT_EQ(gSingleMode, 0);
}

TEST_F(SaveSongAudioTest, OnlyACompleteDownloadReplacesTheFile) {
  struct Case {
    const char* name;
    std::string playUrl;
    std::optional<FakeService::Answer> audio;  // absent: the service does not serve it
    bool cancel;
    const char* folder;                  // where the dialog points, below home
    std::optional<const char*> message;  // absent: nothing shown, and no audio asked for
    std::string fileAfter;
  };
  const Case cases[] = {
      {"success", "/ok", FakeService::Answer{.body = "NEW"}, false, "Desktop", "保存成功", "NEW"},
      {"cancelled", "/ok", FakeService::Answer{.body = "NEW"}, true, "", {}, "OLD"},
      {"error status", "/missing", FakeService::Answer{.status = 404, .body = "gone"}, false,
       "Desktop", "保存失败", "OLD"},
      {"server error", "/broken", FakeService::Answer{.status = 500, .body = "oops"}, false,
       "Desktop", "保存失败", "OLD"},
      {"no body", "/empty", FakeService::Answer{.body = ""}, false, "Desktop", "保存失败", "OLD"},
      {"refused connection", "http://127.0.0.1:1/audio", std::nullopt, false, "Desktop", "保存失败",
       "OLD"},
      // The dialog refuses the folder, and the user then cancels.
      {"missing folder",
       "/ok",
       FakeService::Answer{.body = "NEW"},
       false,
       "no such folder",
       {},
       "OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(home_ / "Desktop" / "song.m4a") << "OLD";
    const std::string playUrl =
        c.playUrl.starts_with("/") ? service_.Address(c.playUrl) : c.playUrl;
    if (c.audio) service_.Put(c.playUrl, *c.audio);
    service_.PutSong("x", "song", playUrl);
    toolkit_.AnswerSaveDialog(
        [&](const SaveDialogRequest& request) -> std::optional<std::filesystem::path> {
          if (c.cancel || !request.refusal.empty()) return std::nullopt;
          return home_ / c.folder / request.fileName;
        });
    const std::size_t messagesBefore = toolkit_.Messages().size();
    service_.ClearRequests();
    toolkit_.SetEditText(kSongAddressBox, service_.Address("/play?s=x"));
    toolkit_.Click(kResolveButton);

    EXPECT_EQ(Read(home_ / "Desktop" / "song.m4a"), c.fileAfter);
    if (c.message) {
      EXPECT_EQ(toolkit_.Messages().size(), messagesBefore + 1);
      EXPECT_EQ(toolkit_.Messages().back(), Gbk(*c.message));
    } else {
      EXPECT_EQ(toolkit_.Messages().size(), messagesBefore);
      EXPECT_EQ(service_.Requests(), std::vector<std::string>{"/play?s=x"});  // no download
    }
  }
  // Nothing but the saved file is left in the desktop folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home_ / "Desktop")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"song.m4a"});
}

TEST(ProposedFileName, KeepsTheTitleInItsFolder) {
  struct Case {
    Text title;
    Text proposed;
  };
  const Case cases[] = {
      {"Name ", "Name .m4a"},
      {"", ".m4a"},
      {"../../etc/passwd", ".._.._etc_passwd.m4a"},
      {"a\\b", "a_b.m4a"},
      {"tab\there\x01\x1F\x7F", "tab_here___.m4a"},
      {Gbk("歌名 "), Gbk("歌名 .m4a")},
      {"\x95\x5C", "\x95\x5C.m4a"},  // a GBK character whose second byte is a backslash
      {"\x95/", "\x95_.m4a"},        // a lone lead byte does not shelter a separator
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProposedFileName(c.title), test::Utf8Path(GbkToUtf8(c.proposed))) << c.title;
  }
}

// What a Linux name holds stays (the Windows program turns these characters into "_":
// tests/windows/FileNamesWindowsTest.cpp).
TEST(ProposedFileName, KeepsThePunctuationALinuxNameHolds) {
  EXPECT_EQ(ProposedFileName("what? *yes* <no> \"q\" a:b|c"),
            test::Utf8Path("what? *yes* <no> \"q\" a:b|c.m4a"));
}

TEST(ProposedFileName, ShortensALongTitleAtACharacterSoThatTheNameFits) {
  const std::string title = test::Repeated("歌", 300);
  // A name's length counts in bytes of UTF-8 on every system: 3 for 歌, so 83 of them and ".m4a"
  // fit (Windows alone would take 251 of them).
  const std::size_t characters = (kLongestFileName - 4) / 3;
  const std::filesystem::path proposed = ProposedFileName(Gbk(title));
  EXPECT_LE(test::Utf8Of(proposed).size(), kLongestFileName);
  EXPECT_EQ(proposed, test::Utf8Path(title.substr(0, characters * 3) + ".m4a"));
}

// Saves through the real flow, the song and the dialog's answers chosen by each test.
class ChosenPathTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    service_.Put("/audio", {.body = "AUDIO"});
  }
  // Resolves a song of that title and answers the save dialog with answer.
  void Save(const Text& title, HeadlessToolkit::SaveDialogAnswer answer) {
    service_.PutSong("x", title, service_.Address("/audio"));
    toolkit_.AnswerSaveDialog(std::move(answer));
    service_.ClearRequests();
    toolkit_.SetEditText(kSongAddressBox, service_.Address("/play?s=x"));
    toolkit_.Click(kResolveButton);
  }
  // The names in folder, in UTF-8.
  static std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(test::Utf8Of(entry.path().filename()));
    }
    return names;
  }
};

TEST_F(ChosenPathTest, AChosenNameAndAFolderThatGbkCannotSpellAreWrittenExactlySo) {
  namespace fs = std::filesystem;
  Save("t", [&](const SaveDialogRequest&) -> std::optional<fs::path> {
    return Desktop() / test::Utf8Path("Straße.m4a");
  });
  EXPECT_EQ(toolkit_.Messages(), std::vector<Text>{Gbk("保存成功")});
  EXPECT_EQ(Names(Desktop()), std::vector<std::string>{"Straße.m4a"});
  EXPECT_EQ(Read(Desktop() / test::Utf8Path("Straße.m4a")), "AUDIO");

  // The desktop itself has a Hangul name; the proposal lands there under the title's name.
  const fs::path hangul = home_ / test::Utf8Path("바탕 화면");
  fs::create_directories(hangul);
  ASSERT_TRUE(testHome_->PointDesktopAt("바탕 화면"));
  Save(Gbk("歌 "), [](const SaveDialogRequest& request) -> std::optional<fs::path> {
    return request.initialFolder / request.fileName;
  });
  ASSERT_EQ(toolkit_.SaveDialogs().size(), 2u);
  EXPECT_EQ(toolkit_.SaveDialogs()[1].initialFolder, hangul);
  EXPECT_EQ(toolkit_.Messages().back(), Gbk("保存成功"));
  EXPECT_EQ(Names(hangul), std::vector<std::string>{"歌 .m4a"});
  EXPECT_EQ(Read(hangul / test::Utf8Path("歌 .m4a")), "AUDIO");
}

TEST_F(ChosenPathTest, ALongTitleIsProposedShortEnoughToBeSaved) {
  // Too long in UTF-8 bytes and in UTF-16 units.
  const std::string title = test::Repeated("长", 300);
  Save(Gbk(title), [](const SaveDialogRequest& request) -> std::optional<std::filesystem::path> {
    return request.initialFolder / request.fileName;
  });
  EXPECT_EQ(toolkit_.Messages(), std::vector<Text>{Gbk("保存成功")});
  const std::vector<std::string> names = Names(Desktop());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with(".m4a")) << names[0];
  EXPECT_TRUE(title.starts_with(names[0].substr(0, names[0].size() - 4)));
  EXPECT_LE(names[0].size(), kLongestFileName);  // bytes of UTF-8, on every system
}

TEST_F(ChosenPathTest, ASaveIntoAFolderPathOver300CharactersKeepsTheProposedName) {
  namespace fs = std::filesystem;
  const fs::path deep =
      Desktop() / std::string(100, 'd') / std::string(100, 'e') / std::string(100, 'f');
  ASSERT_TRUE(fs::create_directories(SystemPath(deep)));
  ASSERT_GT(deep.native().size(), 300u);
  // 300 bytes of UTF-8: 83 characters are kept.
  const std::string title = test::Repeated("长", 100);
  Save(Gbk(title), [&](const SaveDialogRequest& request) -> std::optional<fs::path> {
    return deep / request.fileName;
  });
  EXPECT_EQ(toolkit_.Messages(), std::vector<Text>{Gbk("保存成功")});
  const std::string proposed = title.substr(0, 83 * 3) + ".m4a";
  EXPECT_EQ(NamesInFolder(deep), std::vector<std::string>{proposed});
  EXPECT_EQ(Read(SystemPath(deep / test::Utf8Path(proposed))), "AUDIO");
}

TEST_F(ChosenPathTest, TheDialogRefusesANameTooLongOrAMissingFolderBeforeAnyAudioIsAskedFor) {
  namespace fs = std::filesystem;
  const fs::path refused[] = {Desktop() / (std::string(kLongestFileName - 3, 'a') + ".m4a"),
                              Desktop() / "missing" / "song.m4a"};
  for (const fs::path& path : refused) {
    SCOPED_TRACE(path.string());
    std::vector<Text> refusals;  // what the dialog said each time it asked
    Save("t", [&](const SaveDialogRequest& request) -> std::optional<fs::path> {
      refusals.push_back(request.refusal);
      if (!request.refusal.empty()) return std::nullopt;  // the user gives up
      return path;
    });
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[1], SaveDialogRefusal(path));
    EXPECT_TRUE(toolkit_.Messages().empty());
    EXPECT_EQ(service_.Requests(), std::vector<std::string>{"/play?s=x"});  // no audio request
    EXPECT_TRUE(fs::is_empty(Desktop()));
  }
  EXPECT_NE(toolkit_.SaveDialogRefusals()[0].find(Gbk("文件名太长")), Text::npos);
  EXPECT_NE(toolkit_.SaveDialogRefusals()[1].find(Gbk("文件夹不存在")), Text::npos);

  // Told so, the user picks a folder that exists, and the save goes on.
  Save("t", [&](const SaveDialogRequest& request) -> std::optional<fs::path> {
    return request.refusal.empty() ? refused[1] : Desktop() / "song.m4a";
  });
  EXPECT_EQ(toolkit_.Messages(), std::vector<Text>{Gbk("保存成功")});
  EXPECT_EQ(Read(Desktop() / "song.m4a"), "AUDIO");
}

}  // namespace
}  // namespace singrove
