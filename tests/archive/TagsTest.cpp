// Tags in saved files: an MP4 file takes the title and the song page address; anything else is
// left byte for byte as it came.
#include <gtest/gtest.h>
#include <mp4file.h>
#include <mp4tag.h>

#include <fstream>

#include "demo/Audio.h"
#include "platform/digest/Sha256.h"
#include "platform/tags/Mp4Tags.h"
#include "tests/cli/CliRun.h"

namespace singrove {
namespace {

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Mp4Tags, TagAnMp4FileSoThatTagLibReadsTheTitleAndComment) {
  test::TemporaryFolder folder;
  const auto path = folder.Path() / "晚风.m4a";
  const auto tone = demo::ToneAudio();
  WriteBytes(path, {reinterpret_cast<const char*>(tone.data()), tone.size()});
  ASSERT_EQ(WriteMp4Tags(path, {.title = "晚风 \"Live\"", .comment = "http://h/play?s=u1w0001"}),
            TagOutcome::kTagged);

  TagLib::MP4::File file(path.c_str());
  ASSERT_TRUE(file.isValid());
  EXPECT_EQ(file.tag()->title().to8Bit(true), "晚风 \"Live\"");
  EXPECT_EQ(file.tag()->comment().to8Bit(true), "http://h/play?s=u1w0001");
  EXPECT_NE(test::ReadFile(path).size(), tone.size());
}

TEST(Mp4Tags, LeaveAFileThatIsNoMp4ByteForByte) {
  test::TemporaryFolder folder;
  const std::string cases[] = {
      "",
      "not audio at all",
      std::string("\0\0\0\x08"
                  "ftyp",
                  8),  // an MP4 box header with nothing after it
      test::ReadFile("/dev/null") + std::string(1000, '\xFF'),
  };
  for (const std::string& bytes : cases) {
    const auto path = folder.Path() / "x.m4a";
    WriteBytes(path, bytes);
    EXPECT_EQ(WriteMp4Tags(path, {.title = "t", .comment = "c"}), TagOutcome::kNotMp4) << bytes;
    EXPECT_EQ(test::ReadFile(path), bytes);
  }
  EXPECT_EQ(WriteMp4Tags(folder.Path() / "missing.m4a", {.title = "t", .comment = "c"}),
            TagOutcome::kFailed);
}

TEST(Sha256, DigestsPiecesAndFilesAlike) {
  test::TemporaryFolder folder;
  WriteBytes(folder.Path() / "abc", "abc");
  EXPECT_EQ(FileSha256(folder.Path() / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 pieces;
  pieces.Add(reinterpret_cast<const unsigned char*>("a"), 1);
  pieces.Add(reinterpret_cast<const unsigned char*>("bc"), 2);
  EXPECT_EQ(pieces.Finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(FileSha256(folder.Path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace singrove
