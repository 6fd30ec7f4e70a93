/*
 * Checks that Gbk converts UTF-8 to GBK bytes and that GbkToUtf8 reverses it, covering ASCII,
 * Chinese text, empty input and embedded NULs.
 */
#include <gtest/gtest.h>

#include "text/Gbk.h"

namespace singrove {
namespace {

TEST(Gbk, ConvertsChineseAndKeepsAscii) {
  EXPECT_EQ(Gbk("#引号"), "#\xD2\xFD\xBA\xC5");
  EXPECT_EQ(Gbk("Singrove小工具"), "Singrove\xD0\xA1\xB9\xA4\xBE\xDF");
  EXPECT_EQ(Gbk(""), "");
}

TEST(Gbk, ConvertsBackToUtf8) {
  EXPECT_EQ(GbkToUtf8("Singrove\xD0\xA1\xB9\xA4\xBE\xDF"), "Singrove小工具");
  EXPECT_EQ(GbkToUtf8(Gbk("信息：/歌 名.m4a")), "信息：/歌 名.m4a");
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(Gbk, EveryAsciiByteStaysAndTheFirstByteAboveAsciiIsConverted) {
  std::string ascii;
  // This builds bytes 1 through 0x7F; the NUL byte is covered separately by the length-3 case
  // below.
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  struct Case {
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {ascii, ascii},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x7F丂", "\x7F\x81\x40"},  // 0x81: the first lead byte of a GBK pair
      {"x丂", "x\x81\x40"},
  };
  // Each case is checked in both directions, so the conversions must be exact inverses.
  for (const Case& c : cases) {
    EXPECT_EQ(Gbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
  }
}

}  // namespace
}  // namespace singrove
