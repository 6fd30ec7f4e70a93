/*
 * Checks the file-writing and folder-finding code against a real temporary folder per test.
 * WriteWholeFile and ReplacementFile must change a target only once a whole new content is in
 * place, and leave no temporary behind. DesktopFolder and MusicFolder must follow the XDG
 * user-dirs file, with their fallbacks. FittingFileName and CheckSaveTarget judge names by byte
 * length and by whether the folder exists. The Folder fixture makes the folder in SetUp and
 * removes it in TearDown, and Names() is how the write tests see a left-over temporary.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/events/EventHook.h"
#include "platform/files/DesktopFolder.h"
#include "platform/files/FileNames.h"
#include "platform/files/MusicFolder.h"
#include "platform/files/ReplacementFile.h"
#include "platform/files/WriteWholeFile.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class Folder : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in the buffer itself and creates the folder, so
  // pattern.data() must be writable and the edited string becomes the folder. The ASSERT ends the
  // test if creation fails.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "singrove-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // A test may leave the folder read-only, and owner_all lets remove_all delete its entries. The
    // error_code overloads keep TearDown from throwing when something is already gone.
    fs::permissions(folder_, fs::perms::owner_all, error);
    fs::remove_all(folder_, error);
  }

  // Binary mode returns CR LF and NUL bytes unchanged. A file that cannot be opened reads as an
  // empty string.
  std::string Read(const fs::path& path) const {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  void Put(const fs::path& path, const std::string& content) const {
    // The temporary stream writes the content and closes at the end of the statement, truncating
    // any old file.
    std::ofstream(path, std::ios::binary) << content;
  }
  // The names in the folder, so that a left-over temporary shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed vector.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path PathOf(std::string_view utf8Name) const { return folder_ / utf8Name; }

  fs::path folder_;
};

using WriteWholeFileTest = Folder;

TEST_F(WriteWholeFileTest, WritesEveryByteUnderItsExactNameAndReplacesAnOldFile) {
  // NUL, 0xFF, CR LF and 0x80 make any text translation, or a write that stops at a NUL, change
  // the 7 bytes read back.
  const Bytes bytes = {0x00, 0xFF, 'a', 0x0D, 0x0A, 0x00, 0x80};
  ASSERT_TRUE(WriteWholeFile(PathOf("歌 名.m4a"), bytes));
  // The literal is split so that the hex escape \xFF does not swallow the following a. The
  // explicit length 7 keeps the embedded NULs.
  EXPECT_EQ(Read(folder_ / "歌 名.m4a"), std::string("\0\xFF"
                                                     "a\r\n\0\x80",
                                                     7));
  // Names that GBK cannot spell, and a name that is not UTF-8 at all, are kept byte for byte.
  for (const char* name : {"Straße.m4a", "노래.m4a", "\xF0\x9F\x8E\xB5.m4a", "bad\xFF.m4a"}) {
    // Each file holds its own name's bytes, so one read checks both the name that was created and
    // the content written.
    ASSERT_TRUE(WriteWholeFile(PathOf(name), TextToBytes(name)));
    EXPECT_EQ(Read(folder_ / name), name);
  }
  for (const char* name : {"Straße.m4a", "노래.m4a", "\xF0\x9F\x8E\xB5.m4a", "bad\xFF.m4a"}) {
    // Removed so that the final listing holds only the two files kept.
    fs::remove(folder_ / name);
  }

  // The old content is longer than the new one, so a leftover tail would show after "new".
  Put(folder_ / "old.m4a", "a longer old content");
  ASSERT_TRUE(WriteWholeFile(PathOf("old.m4a"), TextToBytes("new")));
  EXPECT_EQ(Read(folder_ / "old.m4a"), "new");

  // An empty byte vector must still replace the file, leaving zero bytes rather than the previous
  // "new".
  ASSERT_TRUE(WriteWholeFile(PathOf("old.m4a"), {}));
  EXPECT_EQ(Read(folder_ / "old.m4a"), "");
  // Sorting compares bytes as unsigned, so the ASCII name comes before the name whose first byte
  // is a UTF-8 lead byte.
  EXPECT_EQ(Names(), (std::vector<std::string>{"old.m4a", "歌 名.m4a"}));
}

TEST_F(WriteWholeFileTest, RefusesPathsItCannotWrite) {
  // Each of these returns false instead of throwing: an empty path, a missing parent folder, and a
  // place where files cannot be created.
  EXPECT_FALSE(WriteWholeFile(fs::path(), TextToBytes("x")));
  EXPECT_FALSE(WriteWholeFile(PathOf("missing folder/a.m4a"), TextToBytes("x")));
  EXPECT_FALSE(WriteWholeFile(PathOf(""), TextToBytes("x")));  // names the folder itself
  EXPECT_FALSE(WriteWholeFile(fs::path("/proc/singrove-test.m4a"), TextToBytes("x")));

  // A folder in the target's place must be neither replaced nor removed, and no temporary may stay
  // beside it.
  fs::create_directory(folder_ / "a folder.m4a");
  EXPECT_FALSE(WriteWholeFile(PathOf("a folder.m4a"), TextToBytes("x")));
  EXPECT_TRUE(fs::is_directory(folder_ / "a folder.m4a"));
  EXPECT_EQ(Names(), std::vector<std::string>{"a folder.m4a"});
}

TEST_F(WriteWholeFileTest, AFolderWithoutWriteAccessKeepsItsFile) {
  // Root ignores the folder's permission bits, so the refusal this test expects would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  Put(folder_ / "song.m4a", "old");
  // The folder loses write access but song.m4a itself stays writable. The expected false and
  // unchanged content therefore show the file is not overwritten in place.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(WriteWholeFile(PathOf("song.m4a"), TextToBytes("new")));
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(Read(folder_ / "song.m4a"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});
}

TEST_F(WriteWholeFileTest, AWriteThatStopsHalfWayKeepsTheOldFileAndLeavesNoTemporary) {
  Put(folder_ / "song.m4a", "old");
  // The file size limit makes the write fail after the first bytes, for root too.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The limit and the signal handler are restored right after the call, before any expectation
  // writes output.
  const bool written = WriteWholeFile(PathOf("song.m4a"), Bytes(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(Read(folder_ / "song.m4a"), "old");
  // The failed write must leave no temporary file in the folder.
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});
}

TEST_F(WriteWholeFileTest, ALargeFileLetsTheWindowHandleEventsWhileTheOldFileStays) {
  Put(folder_ / "song.m4a", "old");
  // 9 << 20 is 9437184 bytes: two 4 MiB pieces and 1 MiB more.
  Bytes bytes(std::size_t{9} << 20);  // more than two pieces of 4 MiB
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // The k >> 12 term changes every 4096 bytes, so a piece written at a wrong offset differs.
    // Byte 4096 is (536576 + 1) mod 256 = 1, where k * 131 alone would give 0.
    bytes[k] = static_cast<unsigned char>(k * 131 + (k >> 12));
  }
  std::vector<std::string> seen;  // the target's content each time the window got its events
  // The hook runs each time the write hands out events. Reading the target there records what the
  // user could see in the middle of the write.
  InstallEventHook([&] { seen.push_back(Read(folder_ / "song.m4a")); });
  const bool written = WriteWholeFile(PathOf("song.m4a"), bytes);
  // An empty hook is installed so the lambda, which captures locals by reference, is not called
  // after the test.
  InstallEventHook({});

  ASSERT_TRUE(written);
  // At least two rounds show that events are handed out between pieces, not only at the end.
  EXPECT_GE(seen.size(), 2u);
  for (const std::string& content : seen) EXPECT_EQ(content, "old");
  // EXPECT_TRUE on == avoids printing two 9 MiB strings on failure.
  EXPECT_TRUE(Read(folder_ / "song.m4a") == std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});
}

using ReplacementFileTest = Folder;

TEST_F(ReplacementFileTest, TheTargetChangesOnlyAtCommit) {
  Put(folder_ / "song.m4a", "old");
  // Mode 0640 on the old file is checked on the replacement after Commit.
  ASSERT_EQ(::chmod((folder_ / "song.m4a").c_str(), 0640), 0);
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Open(PathOf("song.m4a")));
    const std::string first = "new ", second(std::size_t{5} << 20, 'z');  // crosses a piece
    ASSERT_TRUE(file.Append(reinterpret_cast<const unsigned char*>(first.data()), first.size()));
    ASSERT_TRUE(file.Append(reinterpret_cast<const unsigned char*>(second.data()), second.size()));
    // Appended bytes stay out of the target until Commit.
    EXPECT_EQ(Read(folder_ / "song.m4a"), "old");
    ASSERT_TRUE(file.Commit());
    // Once committed, the object refuses both further Append and a second Commit.
    EXPECT_FALSE(file.Append(reinterpret_cast<const unsigned char*>("x"), 1));
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(Read(folder_ / "song.m4a") == first + second);
  }
  EXPECT_TRUE(Read(folder_ / "song.m4a").starts_with("new zzz"));  // destroying it keeps it
  // Masking with perms::all keeps the nine rwx bits, which must equal the 0640 set earlier.
  EXPECT_EQ(fs::status(folder_ / "song.m4a").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});
}

TEST_F(ReplacementFileTest, AnUncommittedFileLeavesTheOldOneAndNoTemporary) {
  Put(folder_ / "song.m4a", "old");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.Open(PathOf("song.m4a")));
    ASSERT_TRUE(file.Append(reinterpret_cast<const unsigned char*>("half"), 4));
    EXPECT_EQ(Names().size(), 2u);  // the temporary sits beside the target
  }
  // Destruction without Commit removes the temporary and leaves the old content.
  EXPECT_EQ(Read(folder_ / "song.m4a"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});

  // An object that was never opened, or whose Open failed, refuses Append and Commit and creates
  // nothing.
  ReplacementFile unopened;
  EXPECT_FALSE(unopened.Append(reinterpret_cast<const unsigned char*>("x"), 1));
  EXPECT_FALSE(unopened.Commit());
  ReplacementFile nowhere;
  EXPECT_FALSE(nowhere.Open(PathOf("missing folder/a.m4a")));
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});
}

TEST_F(ReplacementFileTest, AFailedAppendCannotBeCommitted) {
  Put(folder_ / "song.m4a", "old");
  ReplacementFile file;
  ASSERT_TRUE(file.Open(PathOf("song.m4a")));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 16;
  // The same 16-byte file size limit as in the WriteWholeFile test makes the 4096-byte append
  // fail.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string bytes(4096, 'x');
  const bool appended =
      file.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(appended);
  // After one failed append the object stays failed even with the limit lifted, so a partial file
  // can never be committed over the target.
  EXPECT_FALSE(file.Append(reinterpret_cast<const unsigned char*>("x"), 1));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(Read(folder_ / "song.m4a"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"song.m4a"});
}

// Points HOME and XDG_CONFIG_HOME into the test's folder and restores them afterwards.
class DesktopFolderTest : public Folder {
 protected:
  // The old values are saved before they are changed. Unsetting XDG_CONFIG_HOME makes the lookup
  // use $HOME/.config, created here so user-dirs files can be written there.
  void SetUp() override {
    Folder::SetUp();
    Save("HOME", savedHome_);
    Save("XDG_CONFIG_HOME", savedConfig_);
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(folder_ / "home" / ".config");
  }
  void TearDown() override {
    // The environment is restored before the folder it pointed into is removed.
    Restore("HOME", savedHome_);
    Restore("XDG_CONFIG_HOME", savedConfig_);
    Folder::TearDown();
  }
  // Each call overwrites user-dirs.dirs in the given config folder.
  void WriteUserDirs(const fs::path& configHome, const std::string& content) {
    fs::create_directories(configHome);
    Put(configHome / "user-dirs.dirs", content);
  }

 private:
  static void Save(const char* name, std::optional<std::string>& saved) {
    // A variable that is not set leaves the optional empty, which Restore turns back into
    // unsetenv.
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      ::setenv(name, saved->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> savedHome_;
  std::optional<std::string> savedConfig_;
};

TEST_F(DesktopFolderTest, FollowsTheXdgDesktopDirectory) {
  const fs::path home = folder_ / "home";
  // With no ~/Desktop and no user-dirs file, the result is an empty path.
  EXPECT_EQ(DesktopFolder(), fs::path());  // nothing to be found

  fs::create_directory(home / "Desktop");
  EXPECT_EQ(DesktopFolder(), home / "Desktop");

  fs::create_directory(home / "桌面");
  // $HOME in the value is expanded from HOME, and the line starting with # is skipped.
  WriteUserDirs(home / ".config",
                "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  EXPECT_EQ(DesktopFolder(), home / "桌面");

  // A name that GBK cannot spell is the desktop all the same.
  fs::create_directory(home / "바탕 화면");
  WriteUserDirs(home / ".config", "XDG_DESKTOP_DIR=\"$HOME/바탕 화면\"\n");
  EXPECT_EQ(DesktopFolder(), home / "바탕 화면");

  fs::create_directory(folder_ / "elsewhere");
  // An absolute value with a trailing slash yields the folder without that slash. Setting
  // XDG_CONFIG_HOME makes this file replace the one in ~/.config.
  WriteUserDirs(folder_ / "config",
                "XDG_DESKTOP_DIR=\"" + (folder_ / "elsewhere").string() + "/\"\n");
  ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  EXPECT_EQ(DesktopFolder(), folder_ / "elsewhere");

  // A named folder that does not exist falls back to ~/Desktop.
  WriteUserDirs(folder_ / "config", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  // The ~/Desktop made earlier in this test is the fallback.
  EXPECT_EQ(DesktopFolder(), home / "Desktop");
}

// The music folder is read from the same user-dirs file, and falls back to ~/Music, then home.
using MusicFolderTest = DesktopFolderTest;

TEST_F(MusicFolderTest, FollowsTheXdgMusicDirectoryThenMusicThenHome) {
  const fs::path home = folder_ / "home";
  // Unlike DesktopFolder, which gives an empty path, MusicFolder falls back to the home folder
  // itself.
  EXPECT_EQ(MusicFolder(), home);  // no music folder: the home folder

  fs::create_directory(home / "Music");
  EXPECT_EQ(MusicFolder(), home / "Music");

  fs::create_directory(home / "音乐");
  WriteUserDirs(home / ".config",
                "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_MUSIC_DIR=\"$HOME/音乐\"\n"
                "XDG_VIDEOS_DIR=\"$HOME/视频\"\n");
  EXPECT_EQ(MusicFolder(), home / "音乐");
  // 桌面 was never created in this test and there is no ~/Desktop, so the desktop key finds nothing
  // while the music key succeeds.
  EXPECT_EQ(DesktopFolder(), fs::path());  // each key names its own folder

  fs::create_directory(folder_ / "songs");
  WriteUserDirs(folder_ / "config", "XDG_MUSIC_DIR=\"" + (folder_ / "songs").string() + "/\"\n");
  ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  EXPECT_EQ(MusicFolder(), folder_ / "songs");

  // A named folder that does not exist, or a line that is no path, falls back to ~/Music.
  for (const char* content : {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "XDG_MUSIC_DIR=Musik\n",
                              "XDG_MUSIC_DIR=\"relative\"\n"}) {
    SCOPED_TRACE(content);
    WriteUserDirs(folder_ / "config", content);
    EXPECT_EQ(MusicFolder(), home / "Music");
  }
  fs::remove(home / "Music");
  EXPECT_EQ(MusicFolder(), home);

  // Without a home folder there is nothing to fall back to.
  ::setenv("HOME", (folder_ / "nowhere").c_str(), 1);
  EXPECT_EQ(MusicFolder(), fs::path());
}

// An archive proposes the user id in the music folder, which is home where there is none, and a
// whole path even without a home folder.
TEST_F(MusicFolderTest, AnArchiveStartsInTheMusicFolderOrHomeNeverARelativePath) {
  const fs::path home = folder_ / "home";
  // Without ~/Music the proposal is home joined with the user id.
  EXPECT_EQ(DefaultArchiveFolder("10037"), home / "10037");
  fs::create_directory(home / "Music");
  // A leading dash stays part of the name.
  EXPECT_EQ(DefaultArchiveFolder("-10037"), home / "Music" / "-10037");

  for (const char* nowhere : {"nowhere", ""}) {
    SCOPED_TRACE(nowhere);
    ::setenv("HOME", *nowhere == '\0' ? "" : (folder_ / nowhere).c_str(), 1);
    const fs::path proposed = DefaultArchiveFolder("10037");
    EXPECT_TRUE(proposed.is_absolute()) << proposed;
    EXPECT_EQ(proposed.filename(), "10037");
  }
}

TEST(FittingFileName, ShortensTheStemAtACharacterBoundaryToFitTheLimit) {
  // 84 characters of 3 bytes each make 252 bytes, one more than the 251 bytes left beside ".m4a".
  const std::string chinese84 = [] {
    std::string title;
    for (int k = 0; k < 84; ++k) title += "歌";  // 3 bytes each in UTF-8: 252
    return title;
  }();
  struct Case {
    const char* name;
    std::string stem;
    std::string fitted;  // the name that comes out
  };
  // The cases fix kLongestFileName at 255 bytes: 251 + 4 fits and 252 + 4 does not. Cutting 252
  // bytes of 歌 at 251 would split a character, so 83 characters (249 bytes) remain. 249 + 4 of the
  // four-byte character is 253, so the whole character goes. Bytes that are not UTF-8 pass
  // unchanged when they fit.
  const Case cases[] = {
      {"short", "Straße ", "Straße .m4a"},
      {"empty", "", ".m4a"},
      {"exactly full", std::string(251, 'a'), std::string(251, 'a') + ".m4a"},
      {"one byte over", std::string(252, 'a'), std::string(251, 'a') + ".m4a"},
      {"84 Chinese characters", chinese84, chinese84.substr(0, 83 * 3) + ".m4a"},
      {"a four-byte character across the limit", std::string(249, 'a') + "\xF0\x9F\x8E\xB5",
       std::string(249, 'a') + ".m4a"},
      {"bytes that are not UTF-8", "bad\xFF", "bad\xFF.m4a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path fitted = FittingFileName(c.stem, ".m4a");
    EXPECT_EQ(fitted.native(), c.fitted);
    EXPECT_LE(fitted.native().size(), kLongestFileName);
  }
}

using SaveTargetTest = Folder;

TEST_F(SaveTargetTest, NamesWhatStandsInTheWayOfCreatingTheFile) {
  fs::create_directory(folder_ / "노래");
  Put(folder_ / "a file", "x");
  struct Case {
    fs::path path;
    SaveTargetProblem problem;
  };
  // An existing file is no problem because it is replaced whole. A parent that is missing or is a
  // file gives kMissingFolder. An empty path or a trailing separator has no name.
  const Case cases[] = {
      {folder_ / "song.m4a", SaveTargetProblem::kNone},
      {folder_ / "노래" / "Straße.m4a", SaveTargetProblem::kNone},
      {folder_ / "a file", SaveTargetProblem::kNone},  // replaced as a whole
      {fs::path("relative.m4a"), SaveTargetProblem::kNone},
      {folder_ / std::string(kLongestFileName, 'a'), SaveTargetProblem::kNone},
      {folder_ / std::string(kLongestFileName + 1, 'a'), SaveTargetProblem::kNameTooLong},
      {folder_ / "missing" / "song.m4a", SaveTargetProblem::kMissingFolder},
      {folder_ / "a file" / "song.m4a", SaveTargetProblem::kMissingFolder},
      {fs::path(), SaveTargetProblem::kNoName},
      {folder_ / "", SaveTargetProblem::kNoName},
  };
  for (const Case& c : cases) {
    // Streaming c.path names the failing case.
    EXPECT_EQ(CheckSaveTarget(c.path), c.problem) << c.path;
  }
}

}  // namespace
}  // namespace singrove
