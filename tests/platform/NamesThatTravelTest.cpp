// Names made from titles fit 255 bytes of UTF-8 on every system, so that a folder copied to a
// Linux file system, a USB stick or a share behind a NAS keeps every name whole; and the file
// written under such a name is found under exactly that name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileNames.h"
#include "platform/files/FolderListing.h"
#include "platform/files/LongPaths.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Repeated.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::Repeated;

struct Case {
  const char* name;
  std::string stem;
  std::string extension;
  std::string fitted;  // UTF-8
};

const std::string kEmoji = "\xF0\x9F\x8E\xB5";  // four bytes, one character (two UTF-16 units)

const Case kCases[] = {
    {"ASCII that fits", "Song 7", ".m4a", "Song 7.m4a"},
    {"ASCII one byte over", std::string(247, 'a'), ".m4a.part",
     std::string(246, 'a') + ".m4a.part"},
    // 100 Chinese characters fit Windows' 255 UTF-16 units but are 300 bytes of UTF-8.
    {"100 Chinese characters", Repeated("长", 100), ".m4a", Repeated("长", 83) + ".m4a"},
    {"100 Chinese characters with the partial ending", Repeated("长", 100), ".m4a.part",
     Repeated("长", 82) + ".m4a.part"},
    {"a four-byte character across the cut", std::string(249, 'a') + kEmoji + "b", ".m4a",
     std::string(249, 'a') + ".m4a"},
    {"a four-byte character just fitting", std::string(247, 'a') + kEmoji + "b", ".m4a",
     std::string(247, 'a') + kEmoji + ".m4a"},
    {"a playlist", Repeated("歌", 90), ".m3u8", Repeated("歌", 83) + ".m3u8"},
};

TEST(NamesThatTravel, FitInBytesOfUtf8CutAtACharacterWithTheExtensionKept) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string fitted = Utf8OfPath(FittingFileName(c.stem, c.extension));
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(fitted.size(), kLongestFileName);
  }
}

TEST(TravelFolder, AFileIsListedAndMeasuredUnderExactlyTheNameItWasGivenInAFolderOfAnyLength) {
  const test::TemporaryFolder temporary;
  const fs::path& top = temporary.Path();
  ASSERT_FALSE(top.empty());
  const fs::path deep = top / std::string(100, 'd') / std::string(100, 'e') / std::string(100, 'f');
  ASSERT_TRUE(fs::create_directories(SystemPath(deep)));
  for (const fs::path& folder : {top, deep}) {
    SCOPED_TRACE(folder.native().size());
    std::vector<std::string> names;
    std::vector<std::optional<std::uint64_t>> sizes;
    for (const Case& c : kCases) {
      const fs::path name = FittingFileName(c.stem, c.extension);
      std::ofstream(SystemPath(folder / name), std::ios::binary) << c.name;
      names.push_back(Utf8OfPath(name));
      sizes.push_back(std::string_view(c.name).size());
    }
    if (folder == top) {
      names.push_back(std::string(100, 'd'));  // a folder: no size
      sizes.push_back(std::nullopt);
    }
    std::vector<std::string> looked = names;
    looked.push_back("missing.m4a");
    sizes.push_back(std::nullopt);
    EXPECT_EQ(RegularFileSizes(folder, looked), sizes);
    std::vector<std::string> listed = NamesInFolder(folder).value_or(std::vector<std::string>());
    std::sort(names.begin(), names.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);
  }
  EXPECT_EQ(NamesInFolder(top / "missing"), std::nullopt);
}

}  // namespace
}  // namespace singrove
