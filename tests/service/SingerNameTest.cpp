// The singer's name read from the profile page's title.
#include <gtest/gtest.h>

#include "service/SingerName.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

TEST(SingerName, IsTheTitleWithoutTheServicesSuffixesOrElseTheUid) {
  struct Row {
    std::string title;  // UTF-8 here, GBK for the function
    std::string name;   // UTF-8; "" for the uid
  };
  const Row rows[] = {
      {"晚风的主页 - Singrove", "晚风"},
      {"晚风 - Singrove", "晚风"},
      {"晚风的主页", "晚风"},
      {"晚风", "晚风"},
      {"的主页 - Singrove", ""},
      {" - Singrove", ""},
      {"", ""},
      {"的主页的主页 - Singrove", "的主页"},  // one of each, at the end only
      {"晚风的主页 - Singrove - Singrove", "晚风的主页 - Singrove"},
      {"晚风 - Singrove的主页", "晚风 - Singrove"},        // in the other order, one
      {"晚风的主页 - singrove", "晚风的主页 - singrove"},  // letter case exact
      {"晚风的主页 -Singrove", "晚风的主页 -Singrove"},
      {"A - Singrove 的主页 ", "A - Singrove 的主页 "},
      {"  ", "  "},
  };
  for (const Row& row : rows) {
    const std::string expected = row.name.empty() ? "10037" : row.name;
    EXPECT_EQ(GbkToUtf8(SingerName(Gbk(row.title), "10037")), expected) << row.title;
    EXPECT_EQ(SingerNameUtf8(row.title, "10037"), expected) << row.title;
  }
}

TEST(SingerName, DoesNotCutASuffixThatStartsInsideATwoByteCharacter) {
  // 0xB5 0xC4 is "的"; here 0xB5 is the second byte of the character 0x81 0xB5, so what follows
  // it is no "的主页".
  const Text title = "\x81\xB5" + Gbk("的主页").substr(1);
  EXPECT_EQ(SingerName(title, "7"), title);
  EXPECT_EQ(SingerName("", "-5"), "-5");
}

}  // namespace
}  // namespace singrove
