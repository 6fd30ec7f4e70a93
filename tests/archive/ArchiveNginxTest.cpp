// The archive command against Debian's nginx, the reference for ranges (Linux only: the test
// starts nginx as a process of its own).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/archive/ArchiveFixture.h"
#include "tests/support/NginxServer.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFixture;
using test::AudioServer;
using test::ExpectArchived;
using test::Songs;

// Serves the song's audio from nginx instead and archives user 16 again, which ends complete with
// the song saved whole; nginx's access log once it holds that many requests.
std::vector<std::string> ArchiveAgainFromNginx(const test::NginxServer& nginx,
                                               ArchiveFixture& fixture,
                                               const std::vector<test::FakeRecording>& songs,
                                               std::size_t requests) {
  nginx.Put("s1.m4a", songs[0].audio);
  fixture.service.PutSong("s1", "x", nginx.Url("/s1.m4a"));
  const test::CliResult result = fixture.Archive("16", {"--no-tags"});
  EXPECT_EQ(result.code, 0) << result.err;
  ExpectArchived(fixture.Dir(), songs);
  return nginx.AccessLog(requests);
}

// nginx, the reference for ranges: a partial download left by a run is finished by a Range
// request that nginx answers with 206.
TEST(ArchiveCommand, FinishesAPartialDownloadFromNginxWithARangeRequest) {
  test::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << "nginx (nginx-light) is not installed or did not start";
  ArchiveFixture fixture;
  const auto songs = Songs(1, 300000);
  fixture.PutUser("16", songs);
  auto failing = std::make_shared<AudioServer>(songs[0].audio);
  failing->cutFirst = 1;
  failing->status = 404;  // after the cut: gone from this server
  fixture.ServeAudio("s1", failing);
  ASSERT_EQ(fixture.Archive("16", {"--no-tags"}).code, 1);
  ASSERT_EQ(fs::file_size(fixture.Dir() / "Song 1.m4a.part"), 150000u);

  const std::vector<std::string> log = ArchiveAgainFromNginx(nginx, fixture, songs, 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("GET /s1.m4a 206 bytes=150000-"), std::string::npos) << log[0];
}

// A partial download longer than the audio (one a run killed while it wrote the tags over it
// leaves: tags make it longer) is not taken for the start of the audio: the request for the rest
// starts past the audio's end, nginx refuses it (416), and the download starts over.
TEST(ArchiveCommand, StartsOverAPartialDownloadLongerThanTheAudio) {
  test::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << "nginx (nginx-light) is not installed or did not start";
  ArchiveFixture fixture;
  const auto songs = Songs(1, 300000);
  fixture.PutUser("16", songs);
  auto gone = std::make_shared<AudioServer>(songs[0].audio);
  gone->status = 404;
  fixture.ServeAudio("s1", gone);
  ASSERT_EQ(fixture.Archive("16", {"--no-tags"}).code, 1);  // the index binds the name
  std::ofstream(fixture.Dir() / "Song 1.m4a.part", std::ios::binary)
      << songs[0].audio << std::string(4096, 't');

  const std::vector<std::string> log = ArchiveAgainFromNginx(nginx, fixture, songs, 2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("GET /s1.m4a 416 bytes=304096-"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("GET /s1.m4a 200"), std::string::npos) << log[1];
}

}  // namespace
}  // namespace singrove
