// The user's folders as the system names them, under Wine.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/DesktopFolder.h"
#include "platform/files/MusicFolder.h"

namespace singrove {
namespace {

TEST(KnownFolders, TheDesktopAndMusicFoldersNameExistingFolders) {
  for (const std::filesystem::path& folder : {DesktopFolder(), MusicFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.is_absolute()) << folder.string();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder.string();
  }
  EXPECT_NE(MusicFolder(), DesktopFolder());
}

}  // namespace
}  // namespace singrove
