// Files the archive keeps open: bytes appended at the end whatever was read before, a size that
// survives reopening, truncation, flushing, and a rename that replaces the target. The same cases
// run against the Linux and the Windows backend (under Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files/DurableFile.h"
#include "platform/files/FileNames.h"
#include "tests/cli/CliRun.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;

std::string ReadAt(const DurableFile& file, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  const std::optional<std::size_t> got =
      file.ReadAt(offset, reinterpret_cast<unsigned char*>(bytes.data()), size);
  if (!got) return "<failed>";
  bytes.resize(*got);
  return bytes;
}

TEST(DurableFile, AppendsAtTheEndWhateverWasReadAndKeepsItsBytesAcrossOpens) {
  test::TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const fs::path path = folder.Path() / PathOfUtf8("晚风 ☃.m4a.part");
  {
    DurableFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Open(path));  // an object opens once
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.Append("hello "));
    EXPECT_EQ(ReadAt(file, 1, 3), "ell");
    EXPECT_TRUE(file.Append("world"));  // after a read, still at the end
    EXPECT_EQ(file.Size(), 11u);
    EXPECT_EQ(ReadAt(file, 6, 100), "world");
    EXPECT_EQ(ReadAt(file, 11, 10), "");
    EXPECT_EQ(ReadAt(file, 1000, 10), "");
    EXPECT_TRUE(file.FlushToDisk());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Append("x"));
  }
  EXPECT_EQ(test::FolderNames(folder.Path()).size(), 1u);
  EXPECT_EQ(Utf8OfPath(fs::directory_iterator(folder.Path())->path().filename()),
            "晚风 ☃.m4a.part");
  DurableFile again;
  ASSERT_TRUE(again.Open(path));
  EXPECT_EQ(again.Size(), 11u);
  EXPECT_TRUE(again.Append("!"));
  EXPECT_EQ(ReadAt(again, 0, 100), "hello world!");
  EXPECT_TRUE(again.Truncate());
  EXPECT_EQ(again.Size(), 0u);
  EXPECT_TRUE(again.Append("new"));
  EXPECT_TRUE(again.Close());
  EXPECT_EQ(test::ReadFile(path), "new");
}

// Bytes written over the file from its start leave it longer, or cut it to their length; appends
// then go on at the new end.
TEST(DurableFile, OverwritesFromItsStartAndCutsToTheNewLength) {
  test::TemporaryFolder folder;
  const fs::path path = folder.Path() / "tagged.m4a.part";
  DurableFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Append("audio bytes"));
  const auto overwrite = [&file](std::string_view bytes) {
    return file.Overwrite(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  EXPECT_TRUE(overwrite("tagged audio bytes"));
  EXPECT_EQ(ReadAt(file, 0, 100), "tagged audio bytes");
  EXPECT_TRUE(overwrite("short"));
  EXPECT_EQ(file.Size(), 5u);
  EXPECT_TRUE(file.Append("+end"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(test::ReadFile(path), "short+end");
  EXPECT_FALSE(overwrite("x"));  // closed
}

TEST(DurableFile, RefusesWhatIsNoFileItCanMake) {
  test::TemporaryFolder folder;
  DurableFile file;
  EXPECT_FALSE(file.Open(folder.Path()));                    // a folder
  EXPECT_FALSE(file.Open(folder.Path() / "missing" / "x"));  // in a folder that is not there
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Size(), std::nullopt);
  EXPECT_FALSE(file.Append("x"));
  EXPECT_FALSE(file.Truncate());
  EXPECT_FALSE(file.FlushToDisk());
  EXPECT_TRUE(file.Close());
}

TEST(DurableFile, MoveIntoPlaceReplacesTheTargetOrLeavesBothAsTheyWere) {
  test::TemporaryFolder folder;
  const fs::path partial = folder.Path() / PathOfUtf8("歌.m4a.part");
  const fs::path target = folder.Path() / PathOfUtf8("歌.m4a");
  std::ofstream(partial, std::ios::binary) << "new";
  std::ofstream(target, std::ios::binary) << "old";
  EXPECT_TRUE(FlushFileToDisk(partial));
  EXPECT_TRUE(MoveIntoPlace(partial, target));
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_FALSE(fs::exists(partial));

  EXPECT_FALSE(MoveIntoPlace(partial, target));  // nothing to move
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_FALSE(FlushFileToDisk(partial));
}

}  // namespace
}  // namespace singrove
