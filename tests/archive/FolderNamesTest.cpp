// Names of archived files: whatever a title holds, the file lies directly in the folder, is not
// hidden, and two recordings never share a name, whatever the letter case.
#include <gtest/gtest.h>

#include <string>

#include "archive/FolderNames.h"
#include "platform/files/FileNames.h"
#include "text/Gbk.h"

namespace singrove::archive {
namespace {

TEST(FileStem, KeepsEveryFileDirectlyInTheFolderAndVisible) {
  struct Case {
    std::string title;  // UTF-8
    std::string stem;
  };
  const Case cases[] = {
      {"晚风", "晚风"},
      {"  晚风　", "晚风"},  // spaces, the ideographic one too, trimmed
      {"AC/DC 致敬", "AC_DC 致敬"},
      {"..", "u1w0001"},  // nothing left: the share id
      {"../../x", "_.._x"},
      {".hidden", "hidden"},
      {". . .x", "x"},
      {"a\\b", "a_b"},
      {"tab\there\nnew\x7F"
       "line\x01",
       "tab_here_new_line_"},
      {"", "u1w0001"},
      {"   ", "u1w0001"},
      {"誠", "誠"},  // its second GBK byte is a backslash, and stays part of the character
      {"晚风...", "晚风..."},  // the extension follows: the dots stay on every system
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileStem(Gbk(c.title), "u1w0001"), c.stem) << c.title;
  }
  EXPECT_EQ(FileStem("..", "/../"), "_.._");
  EXPECT_EQ(FileStem("", ""), "recording");
}

// What the single save keeps in a Linux name stays (the Windows program has rules of its own:
// tests/windows/FileNamesWindowsTest.cpp).
TEST(FileStem, KeepsThePunctuationALinuxNameHolds) {
  EXPECT_EQ(FileStem(Gbk("Say \"Hello\"? *<>|:"), "u1w0001"), "Say \"Hello\"? *<>|:");
  EXPECT_EQ(FileStem(Gbk("CON"), "u1w0001"), "CON");
}

TEST(FolderNames, NumberTheSameNameRegardlessOfLetterCase) {
  FolderNames names;
  EXPECT_EQ(names.Give("Song"), "Song.m4a");
  EXPECT_EQ(names.Give("song"), "song (2).m4a");
  EXPECT_EQ(names.Give("SONG"), "SONG (3).m4a");
  EXPECT_EQ(names.Give("Ｓｏｎｇ"), "Ｓｏｎｇ.m4a");  // full-width letters are other letters
  EXPECT_EQ(names.Give("Ｓｏｎｇ"), "Ｓｏｎｇ (2).m4a");
  // A name taken before (by an earlier run, or a file already in the folder) is not given again.
  names.Take("ÄRGER.M4A");
  EXPECT_TRUE(names.Taken("ärger.m4a"));
  EXPECT_EQ(names.Give("ärger"), "ärger (2).m4a");
}

TEST(FolderNames, FitALongTitleWithItsNumberAndPartialEnding) {
  FolderNames names;
  std::string title;
  for (int k = 0; k < 300; ++k) title += "长";  // 900 bytes of UTF-8, 300 units of UTF-16
  const std::string first = names.Give(title);
  const std::string second = names.Give(title);
  // Counted in bytes of UTF-8 on every system, so that the folder travels to any other.
  const auto length = [](const std::string& name) {
    return (name + std::string(kPartialExtension)).size();
  };
  EXPECT_LE(length(first), kLongestFileName);
  EXPECT_LE(length(second), kLongestFileName);
  EXPECT_GT(length(first), kLongestFileName - 3);   // no shorter than it must be
  EXPECT_TRUE(first.ends_with("长.m4a")) << first;  // cut between characters
  EXPECT_TRUE(second.ends_with("长 (2).m4a")) << second;
}

}  // namespace
}  // namespace singrove::archive
