// The service's addresses are built in one place for the window's flows and the archive.
#include <gtest/gtest.h>

#include "service/Addresses.h"
#include "service/Pages.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

// Every test in this fixture sees the host "example.test:81". The destructor sets an empty host
// again after each test.
class ServiceHost : public ::testing::Test {
 protected:
  ServiceHost() { SetServiceHostForTests("example.test:81"); }
  ~ServiceHost() override { SetServiceHostForTests(""); }
};

TEST_F(ServiceHost, AddressesPutTheirArgumentsInAsTheyStand) {
  // "-5" goes into the address unchanged, with no check that it is a number.
  EXPECT_EQ(ProfilePageAddress("-5"), "http://example.test:81/personal?uid=-5");
  EXPECT_EQ(ListPageAddress(2, "10037"),
            "http://example.test:81/cgi/fcgi-bin/sgr_ugc_get_homepage?type=get_ugc&start=2"
            "&num=15&share_uid=10037");
  EXPECT_EQ(SongPageAddress("u1w0001"), "http://example.test:81/play?s=u1w0001");
  EXPECT_EQ(SongPagePrefix(), "http://example.test:81/play?s=");
}

TEST(ListPageCount, IsTheSmallestWholeNumberOfPagesOfFifteen) {
  // The expected counts are the work count divided by 15 and rounded up: 16 gives 2, 3000 gives
  // 200, and zero or a negative count gives 0.
  const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {15, 1}, {16, 2}, {3000, 200}};
  for (const auto& [works, pages] : cases) EXPECT_EQ(ListPageCount(works), pages) << works;
}

TEST(ProfileAndSongPages, AreReadByTheirMarkers) {
  // PageWithoutBreaks removes the CR, LF and tab, so the title reads "AB".
  const Text profile = PageWithoutBreaks(Gbk("<title>A\r\n\tB</title><li id=\"ugc\">作品 37</li>"));
  EXPECT_EQ(ReadProfileTitle(profile), "AB");
  EXPECT_EQ(ReadWorksCount(profile), 37);
  EXPECT_EQ(ReadWorksCount("<title>x</title>"), 0);
  const Text song = "<title>Name - Singrove</title>{\"playurl\":\"http://a/b.m4a\"}";
  // The title is cut before "- Singrove", keeping the space in front of it.
  EXPECT_EQ(ReadSongTitle(song), "Name ");
  EXPECT_EQ(ReadPlayUrl(song), "http://a/b.m4a");
  // With a space after the colon the play URL is not found, and "" comes back.
  EXPECT_EQ(ReadPlayUrl("{\"playurl\": \"http://a/b.m4a\"}"), "");
}

}  // namespace
}  // namespace singrove
