// Folders compared as the system compares them, however they are spelled, whether they exist or
// not yet.
#include <gtest/gtest.h>

#include "platform/files/FileNames.h"
#include "platform/files/Folders.h"
#include "tests/cli/CliRun.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;

TEST(Folders, AreOneFolderHoweverTheyAreSpelled) {
  test::TemporaryFolder folder;
  const fs::path there = folder.Path() / PathOfUtf8("晚风");
  const fs::path notYet = folder.Path() / "later" / "songs";
  fs::create_directories(there);
  for (const fs::path& dir : {there, notYet}) {
    EXPECT_TRUE(SameFolder(dir, dir)) << dir;
    EXPECT_TRUE(SameFolder(dir, PathOfUtf8(Utf8OfPath(dir) + "/"))) << dir;
    EXPECT_TRUE(SameFolder(dir, dir / "x" / "..")) << dir;
    EXPECT_TRUE(SameFolder(dir.parent_path() / "." / "y" / ".." / dir.filename(), dir)) << dir;
    EXPECT_FALSE(SameFolder(dir, dir / "x")) << dir;
    EXPECT_FALSE(SameFolder(dir, dir.parent_path())) << dir;
    EXPECT_EQ(AbsoluteFolder(PathOfUtf8(Utf8OfPath(dir) + "/./")), dir);
  }
  std::error_code error;
  fs::create_directory_symlink(there, folder.Path() / "link", error);
  if (!error) {
    EXPECT_TRUE(SameFolder(folder.Path() / "link", there));
    EXPECT_TRUE(SameFolder(folder.Path() / "link" / "new", there / "new"));  // not there yet
  }
  const fs::path here = fs::current_path();
  fs::current_path(folder.Path());
  EXPECT_TRUE(SameFolder(PathOfUtf8("晚风"), there));
  EXPECT_TRUE(SameFolder("later/songs/", notYet));
  EXPECT_EQ(AbsoluteFolder("later/../later/songs/"), notYet);
  fs::current_path(here);
#ifdef _WIN32
  // Windows' names are blind to letter case, also of a folder not made yet.
  EXPECT_TRUE(SameFolder(folder.Path() / "LATER" / "Songs", notYet));
#else
  EXPECT_FALSE(SameFolder(folder.Path() / "LATER" / "Songs", notYet));
#endif
}

}  // namespace
}  // namespace singrove
