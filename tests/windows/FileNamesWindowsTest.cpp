// File names made from titles on Windows: whatever a title holds, the name is one the system
// creates as it is asked (no character it refuses, no device it opens instead).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "archive/FolderNames.h"
#include "platform/files/FileNames.h"
#include "tests/cli/CliRun.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

struct Case {
  std::string title;        // UTF-8
  std::string archiveStem;  // the archive's (spaces trimmed, no leading dots, a fallback)
  std::string saveStem;     // the single save's
};

const Case kCases[] = {
    {"Say \"Hello\"? *<>|:", "Say _Hello__ _____", "Say _Hello__ _____"},
    {"a\\b/c", "a_b_c", "a_b_c"},
    {"tab\there\x01", "tab_here_", "tab_here_"},
    {"晚风...", "晚风...", "晚风..."},  // the extension follows: the system keeps the dots
    {"晚风 . ", "晚风 .", "晚风 . "},
    {"...", "u1w0001", "..."},
    {"CON", "CON_", "CON_"},
    {"con", "con_", "con_"},
    {"Aux.Live", "Aux_.Live", "Aux_.Live"},
    {"NUL .x", "NUL _.x", "NUL _.x"},
    {"COM1", "COM1_", "COM1_"},
    {"lpt9.mp3", "lpt9_.mp3", "lpt9_.mp3"},
    {"COM0", "COM0", "COM0"},  // no device
    {"LPT10", "LPT10", "LPT10"},
    {"CONSOLE", "CONSOLE", "CONSOLE"},
    {"PRN 晚风", "PRN 晚风", "PRN 晚风"},
    {"誠|", "誠_", "誠_"},  // a trail byte 0x5C stays part of its character
    {"  晚风　", "晚风", "  晚风　"},
};

TEST(WindowsFileNames, TitlesBecomeNamesTheSystemCreatesAsAsked) {
  for (const Case& c : kCases) {
    // A folder for each name: "CON_" and "con_" are one name to the system.
    test::TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string archiveStem = archive::FileStem(Gbk(c.title), "u1w0001");
    EXPECT_EQ(archiveStem, c.archiveStem) << c.title;
    EXPECT_EQ(FileStemOfTitle(Gbk(c.title)), c.saveStem) << c.title;

    // The file is created under exactly that name, and is a file of its own in the folder.
    const std::string name = archiveStem + ".m4a";
    const auto path = folder.Path() / PathOfUtf8(name);
    std::ofstream(path, std::ios::binary) << c.title;
    EXPECT_EQ(test::ReadFile(path), c.title) << name;
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      listed = listed || Utf8OfPath(entry.path().filename()) == name;
    }
    EXPECT_TRUE(listed) << name;
  }
}

TEST(WindowsFileNames, FolderNamesIgnoreLetterCaseAsTheFileSystemDoes) {
  archive::FolderNames names;
  EXPECT_EQ(names.Give("Song"), "Song.m4a");
  EXPECT_EQ(names.Give("SONG"), "SONG (2).m4a");
  names.Take("ÄRGER.M4A");
  EXPECT_TRUE(names.Taken("ärger.m4a"));
  EXPECT_FALSE(names.Taken("Ｓｏｎｇ.m4a"));
}

}  // namespace
}  // namespace singrove
