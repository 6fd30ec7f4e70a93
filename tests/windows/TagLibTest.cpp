// TagLib as the Windows program links it (static, from Debian's sources): an .m4a under a
// Chinese name gets a Chinese title and comment, and reads them back.

#include <gtest/gtest.h>
#include <mp4file.h>
#include <tag.h>
#include <tstring.h>

#include <filesystem>
#include <string>

namespace singrove {
namespace {

TEST(StaticTagLib, TagsAnM4aUnderAChineseNameWithAChineseTitle) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / L"singrove-标签";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / L"晚风.m4a";
  std::filesystem::copy_file(SINGROVE_TONE_FIXTURE, file,
                             std::filesystem::copy_options::overwrite_existing);
  const std::wstring title = L"晚风 (现场版)";
  const std::wstring comment = L"http://127.0.0.1:8631/play?s=u10037w0001";
  {
    TagLib::MP4::File tagged(file.c_str());
    ASSERT_TRUE(tagged.isValid());
    tagged.tag()->setTitle(TagLib::String(title));
    tagged.tag()->setComment(TagLib::String(comment));
    ASSERT_TRUE(tagged.save());
  }
  {
    TagLib::MP4::File reread(file.c_str());
    ASSERT_TRUE(reread.isValid());
    EXPECT_EQ(reread.tag()->title().toWString(), title);
    EXPECT_EQ(reread.tag()->comment().toWString(), comment);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace singrove
