// What a sync reports: its exit status from its singers' statuses, and the singers it takes.
#include <gtest/gtest.h>

#include "follow/Sync.h"

namespace singrove::follow {
namespace {

using enum SingerStatus;

// Exit codes rank as follows: any kInterrupted gives 130, otherwise any of kFailed, kIncomplete or
// kSuspicious gives 1, otherwise any kLocked gives 75, and otherwise 0, including for no singers.
// For example, {kLocked, kFailed} gives 1.
TEST(SyncExitStatus, InterruptedWinsThenAFailureThenALock) {
  struct Case {
    std::vector<SingerStatus> statuses;
    int exit;
  };
  const Case cases[] = {
      {{}, 0},
      {{kOk, kOk}, 0},
      {{kOk, kLocked}, 75},
      {{kLocked, kFailed}, 1},
      {{kIncomplete, kOk}, 1},
      {{kSuspicious, kLocked}, 1},
      {{kOk, kLocked, kInterrupted}, 130},
      {{kFailed, kInterrupted}, 130},
  };
  for (const Case& c : cases) {
    std::vector<SingerSync> singers;
    // Only the status is set; every other SingerSync field is left at its default.
    for (const SingerStatus status : c.statuses) singers.push_back({.status = status});
    EXPECT_EQ(SyncExitStatus(singers), c.exit) << testing::PrintToString(c.exit);
  }
}

// The list order is 3, 1, 2. No names means every singer in list order. Named singers come back in
// list order, so {"2", "3"} gives 3, 2.
TEST(SingersToSync, TakesTheNamedInTheListsOrderAndRefusesOneNotFollowed) {
  FollowList list;
  for (const char* uid : {"3", "1", "2"}) list.singers.push_back({.uid = uid, .dir = {}});
  const auto uids = [](const std::vector<FollowedSinger>& singers) {
    std::vector<std::string> found;
    for (const FollowedSinger& singer : singers) found.push_back(singer.uid);
    return found;
  };
  std::string notFollowed;
  EXPECT_EQ(uids(SingersToSync(list, {}, &notFollowed)), (std::vector<std::string>{"3", "1", "2"}));
  const std::vector<std::string> named = {"2", "3"};
  EXPECT_EQ(uids(SingersToSync(list, named, &notFollowed)), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ(notFollowed, "");
  // A name that is not followed gives an empty result, and notFollowed is set to that name, "4".
  const std::vector<std::string> unknown = {"2", "4"};
  EXPECT_TRUE(SingersToSync(list, unknown, &notFollowed).empty());
  EXPECT_EQ(notFollowed, "4");
}

TEST(SyncRecord, NamesWhoStartedItAndEverySingersObject) {
  const SingerSync singer{.uid = "7",
                          .name = "晚风",
                          .dir = "/music/7",
                          .added = {{.shareId = "a", .title = "A", .file = "A.m4a"}},
                          .present = 2,
                          .failed = {{.shareId = "b", .title = "B", .reason = "404"}},
                          .status = kFailed};
  // Passing true for the third argument records "by" as "schedule", and false records "hand". The
  // added songs appear under "new", a failed entry has no "file", "gone" is an empty array when
  // nothing went, and the status is written as lowercase text.
  const nlohmann::json record = SyncRecord("s", "e", true, 1, std::span(&singer, 1));
  EXPECT_EQ(record["by"], "schedule");
  EXPECT_EQ(record["exit"], 1);
  const nlohmann::json& object = record["singers"][0];
  EXPECT_EQ(object["new"][0]["file"], "A.m4a");
  EXPECT_EQ(object["failed"][0]["reason"], "404");
  EXPECT_FALSE(object["failed"][0].contains("file"));
  EXPECT_EQ(object["gone"], nlohmann::json::array());
  EXPECT_EQ(object["present"], 2);
  EXPECT_EQ(object["status"], "failed");
  EXPECT_EQ(SyncRecord("s", "e", false, 0, {})["by"], "hand");
}

}  // namespace
}  // namespace singrove::follow
