#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "follow/FollowList.h"
#include "platform/files/AppFolders.h"
#include "tests/archive/ArchiveFixture.h"

namespace singrove::test {

// The folder the follow suites keep uid's recordings in, below fixture's folder.
inline std::filesystem::path SingerFolder(const ArchiveFixture& fixture, const std::string& uid) {
  return fixture.folder.Path() / ("singer " + uid);
}

// Puts songs on fixture's service as uid's and follows uid into SingerFolder(fixture, uid).
inline void FollowSinger(ArchiveFixture& fixture, const std::string& uid,
                         const std::vector<FakeRecording>& songs) {
  fixture.PutUser(uid, songs);
  ASSERT_EQ(
      follow::Follow(ConfigurationFolder(), {.uid = uid, .dir = SingerFolder(fixture, uid)}).status,
      follow::ChangeResult::Status::kDone);
}

}  // namespace singrove::test
