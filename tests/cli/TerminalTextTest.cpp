/*
 * Checks the text conversions used by the command line. TerminalText turns GBK bytes into UTF-8
 * and puts U+FFFD where bytes are not GBK. ArgumentText accepts a UTF-8 argument only when GBK can
 * hold it exactly. ValidUtf8 replaces sequences that are not UTF-8. JsonString quotes and escapes
 * text for JSON. Each test walks a table of cases, and SCOPED_TRACE names the case that fails.
 */
#include <gtest/gtest.h>

#include "cli/TerminalText.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

TEST(TerminalText, TurnsGbkIntoUtf8AndWhatIsNotGbkIntoReplacements) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  };
  // A lead byte followed by a byte that cannot be its trail byte, such as a space or a digit,
  // becomes one replacement, and that next byte is kept: "\x81 x" gives U+FFFD then " x".
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII with controls", "a\tb\x01", "a\tb\x01"},
      {"Chinese", "\xC4\xE3\xBA\xC3", "你好"},
      {"ideographic space", "\xA1\xA1", "\xE3\x80\x80"},
      {"lone lead byte at the end", "\xC4\xE3\x81", "你" + std::string(kReplacement)},
      {"lead byte before a space", "\x81 x", std::string(kReplacement) + " x"},
      {"lead byte before a digit", "\x81\x30", std::string(kReplacement) + "0"},
      {"lead byte alone", "\xA1", kReplacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TerminalText(c.gbk), c.utf8);
  }
}

TEST(ArgumentText, KeepsOnlyArgumentsThatGbkHoldsExactly) {
  struct Case {
    const char* name;
    std::string utf8;
    bool kept;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ASCII with a question mark", "a?b.m4a", true},
      {"Chinese and full-width", "歌名《青春》Ｓｉｎｇ.m4a", true},
      {"accented Latin that GBK has", "ü.m4a", true},
      {"emoji", "song\xF0\x9F\x8E\xB5.m4a", false},
      {"Arabic", "\xD8\xB3.m4a", false},
      {"invalid UTF-8",
       "a\xFF"
       "b",
       false},
      {"truncated UTF-8", "a\xE6\xAD", false},
      {"encoded surrogate", "\xED\xA0\x80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts as "untouched", so a refused argument is shown to leave it alone, while a
    // kept one must hold exactly Gbk(c.utf8).
    Text text = "untouched";
    EXPECT_EQ(ArgumentText(c.utf8, &text), c.kept);
    EXPECT_EQ(text, c.kept ? Gbk(c.utf8) : "untouched");
  }
}

TEST(ValidUtf8, ReplacesEverySequenceThatIsNotUtf8) {
  EXPECT_EQ(ValidUtf8(""), "");
  EXPECT_EQ(ValidUtf8("歌 ok"), "歌 ok");
  EXPECT_EQ(ValidUtf8("a\xFF"
                      "b"),
            "a" + std::string(kReplacement) + "b");
  // Read as UTF-8, each of the two GBK bytes is invalid on its own, so each one gets its own
  // replacement.
  EXPECT_EQ(ValidUtf8("\xC4\xE3"), std::string(kReplacement) + kReplacement);  // GBK bytes
  // A character cut short at the end, and a surrogate written as UTF-8, after valid text.
  EXPECT_EQ(ValidUtf8("歌歌\xE6\xAD"), "歌歌" + std::string(kReplacement));
  EXPECT_EQ(ValidUtf8(std::string(300, 'a') + "\xED\xA0\x80"),
            std::string(300, 'a') + kReplacement + kReplacement + kReplacement);
  // A NUL byte is valid UTF-8, so it passes through unchanged; the length-3 constructor keeps it
  // in the string.
  EXPECT_EQ(ValidUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string utf8;
    std::string json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"Say \\", R"("Say \\")"},
      {"a \"b\"", R"("a \"b\"")"},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"\x01\x1F\n\r\t", R"("\u0001\u001f\n\r\t")"},
      {"\x7F /<>", "\"\x7F /<>\""},
      {"晚风 \xEF\xBF\xBD", "\"晚风 \xEF\xBF\xBD\""},
      {"GBK \xC4\xE3", "\"GBK \xEF\xBF\xBD\xEF\xBF\xBD\""},  // a byte that is not UTF-8 cannot stand in JSON
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonString(c.utf8), c.json) << c.json;
  }
}

}  // namespace
}  // namespace singrove
