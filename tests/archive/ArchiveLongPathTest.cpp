// An archive run into a folder whose path is longer than the 260 characters Windows once allowed,
// with titles whose names must be cut: every file, the index, the page and the playlists land
// there, and each recording's file lies under exactly the name its index line gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
#include "platform/files/LongPaths.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/Repeated.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::Repeated;

// The names in a folder, in UTF-8, sorted (std::filesystem's listing stops at 260 characters on
// Windows).
std::vector<std::string> Utf8Names(const fs::path& folder) {
  std::vector<std::string> names = NamesInFolder(folder).value_or(std::vector<std::string>());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ArchiveCommand, ALongFolderPathHoldsTheRunAndEveryNameTheIndexGives) {
  test::ArchiveFixture fixture;
  fixture.subfolder =
      fs::path("archive") / std::string(100, 'd') / std::string(100, 'e') / std::string(100, 'f');
  struct Case {
    std::string title;
    std::string file;  // the name given: with ".part" after it, it fits 255 bytes
  };
  const Case cases[] = {
      {"Song 1", "Song 1.m4a"},
      {Repeated("长", 100), Repeated("长", 82) + ".m4a"},
      {std::string(245, 'a') + "长长", std::string(245, 'a') + ".m4a"},  // cut between characters
      {std::string(243, 'b') + "长z", std::string(243, 'b') + "长.m4a"},
  };
  std::vector<test::FakeRecording> songs;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    songs.push_back({cases[k].title, "l" + std::to_string(k + 1), "audio " + std::to_string(k)});
  }
  fixture.PutUser("9", songs);
  ASSERT_GT(fixture.Dir().native().size(), 300u);

  const test::CliResult result = fixture.Archive("9", {"--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  const auto index = test::IndexOf(fixture.Dir());
  std::vector<std::string> expected = test::FilesEveryRunLeaves("User 9");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const test::FakeRecording& song = songs[k];
    SCOPED_TRACE(song.shareId);
    ASSERT_TRUE(index.contains(song.shareId));
    const archive::IndexEntry& entry = index.at(song.shareId);
    EXPECT_EQ(entry.status, archive::EntryStatus::kSaved);
    EXPECT_EQ(entry.file, cases[k].file);
    EXPECT_EQ(test::ReadFile(SystemPath(fixture.Dir() / PathOfUtf8(entry.file))), song.audio);
    expected.push_back(cases[k].file);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Utf8Names(fixture.Dir()), expected);
}

TEST(ArchiveCommand, AFolderNameNoFileSystemHoldsIsRefusedAndNothingIsWrittenElsewhere) {
  test::ArchiveFixture fixture;
  fixture.subfolder = fs::path(std::string(100, 'd')) / std::string(kLongestFileName + 1, 'x');
  fixture.PutUser("17", test::Songs(1));
  const test::CliResult result = fixture.Archive("17");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("cannot be made or is no folder"), std::string::npos) << result.err;
  EXPECT_TRUE(fixture.service.Requests().empty());
  // At most the folder before the refused name was made, and it stays empty.
  for (const std::string& name : Utf8Names(fixture.folder.Path())) {
    EXPECT_EQ(name, std::string(100, 'd'));
    EXPECT_EQ(Utf8Names(fixture.folder.Path() / name), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace singrove
