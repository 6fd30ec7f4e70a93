// The transfer engine against Debian's nginx, the reference for ranges and kept-alive
// connections.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/net/Session.h"
#include "tests/net/TransferSupport.h"
#include "tests/support/NginxServer.h"

namespace singrove::net {
namespace {

using test::Fetch;
using test::RecordingSink;

// Builds a test body of the given size in which every byte is a lowercase letter that depends on
// its position: k = 0 gives 'a', k = 1 gives 'h', k = 4 gives 'c'. Bytes appended at a wrong
// offset would therefore not compare equal to the song.
std::string Song(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>('a' + (k * 7 + k / 251) % 26);
  return bytes;
}

class NginxTest : public ::testing::Test {
 protected:
  // SetUp runs after every member is constructed, so song_ is already filled when it is put into
  // nginx's root.
  void SetUp() override {
    ASSERT_TRUE(nginx_.Running()) << "nginx (nginx-light) is not installed or did not start";
    nginx_.Put("song.m4a", song_);
  }

  // The ETag nginx gives the song.
  std::string Etag() {
    // Uses a session of its own, so the tests' sessions start without a connection opened by this
    // HEAD. Yields "" when nginx sends no ETag.
    auto session = Session::Create();
    return Fetch(*session, {.url = nginx_.Url("/song.m4a"), .method = "HEAD"})
        .head.Header("ETag")
        .value_or("");
  }

  test::NginxServer nginx_;
  const std::string song_ = Song(300000);
};

// The sink already holds the first 100000 of the 300000 bytes. A resume with the matching ETag
// must come back as 206 from offset 100000, carry the other 200000 bytes, and tell the sink to
// begin once, at 100000.
TEST_F(NginxTest, AResumedDownloadAppendsTheRest) {
  const std::string etag = Etag();
  ASSERT_FALSE(etag.empty());
  auto held = std::make_shared<RecordingSink>(song_.substr(0, 100000));
  auto session = Session::Create();
  const TransferResult result =
      Fetch(*session,
            {.url = nginx_.Url("/song.m4a"), .heldBytes = 100000, .validator = etag, .sink = held});
  EXPECT_EQ(result.outcome, TransferOutcome::kDone);
  EXPECT_EQ(result.Status(), 206);
  EXPECT_EQ(result.offset, 100000u);
  EXPECT_EQ(result.received, 200000u);
  EXPECT_EQ(held->begins, std::vector<std::uint64_t>{100000});
  EXPECT_TRUE(held->bytes == song_);
  // Each access-log line starts with a field, up to its first space, that
  // ASessionKeepsOneConnectionAndTheNextOpensItsOwn reads as the connection. The rest is method,
  // path, status and the Range asked for.
  const std::vector<std::string> log = nginx_.AccessLog(2);  // the HEAD, then the resume
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log.back().substr(log.back().find(' ') + 1), "GET /song.m4a 206 bytes=100000-");
}

// An If-Range that does not match makes nginx send the whole file as 200, so the sink is told to
// begin at 0 and its held bytes are replaced.
TEST_F(NginxTest, AChangedFileIsFetchedWhole) {
  auto held = std::make_shared<RecordingSink>(song_.substr(0, 100000));
  auto session = Session::Create();
  const TransferResult result = Fetch(*session, {.url = nginx_.Url("/song.m4a"),
                                                 .heldBytes = 100000,
                                                 .validator = "\"not-the-same\"",
                                                 .sink = held});
  EXPECT_EQ(result.Status(), 200);
  EXPECT_EQ(held->begins, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(held->bytes == song_);
}

// The sink holds 300005 bytes, 5 more than the file. The Range bytes=300005- is refused with 416,
// and the engine then asks again without a Range, which the log shows as "-".
TEST_F(NginxTest, ARangeBeyondTheEndStartsOver) {
  auto held = std::make_shared<RecordingSink>(song_ + "extra");
  auto session = Session::Create();
  const TransferResult result = Fetch(
      *session, {.url = nginx_.Url("/song.m4a"), .heldBytes = song_.size() + 5, .sink = held});
  EXPECT_EQ(result.outcome, TransferOutcome::kDone);
  EXPECT_EQ(result.Status(), 200);
  EXPECT_EQ(held->begins, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(held->bytes == song_);
  const std::vector<std::string> log = nginx_.AccessLog(2);
  ASSERT_EQ(log.size(), 2u);
  // The next-to-last line is the refused range; the last is the whole fetch that follows it.
  EXPECT_NE(log[log.size() - 2].find(" 416 bytes=300005-"), std::string::npos);
  EXPECT_NE(log.back().find(" 200 -"), std::string::npos);
}

// Three fetches in a row on one session must share one connection. After that session is
// destroyed, a new session must open its own. The four log lines are those three fetches and the
// new session's one.
TEST_F(NginxTest, ASessionKeepsOneConnectionAndTheNextOpensItsOwn) {
  auto first = Session::Create();
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Fetch(*first, {.url = nginx_.Url("/song.m4a")}).body.size(), song_.size());
  EXPECT_EQ(first->ConnectionsOpened(), 1u);
  first.reset();
  auto second = Session::Create();
  Fetch(*second, {.url = nginx_.Url("/song.m4a")});
  std::vector<std::string> connections;
  for (const std::string& line : nginx_.AccessLog(4))
    connections.push_back(line.substr(0, line.find(' ')));
  ASSERT_EQ(connections.size(), 4u);
  EXPECT_EQ(connections[0], connections[1]);
  EXPECT_EQ(connections[1], connections[2]);
  EXPECT_NE(connections[2], connections[3]);
}

// Eight transfers of one session run together. RunUntil returns once none is running, and Take
// then hands back each result by id.
TEST_F(NginxTest, ManyTransfersAtOnceEachGetTheWholeFile) {
  auto session = Session::Create();
  std::vector<TransferId> ids;
  for (int k = 0; k < 8; ++k) ids.push_back(session->Start({.url = nginx_.Url("/song.m4a")}));
  session->RunUntil([&] { return session->RunningCount() == 0; });
  for (TransferId id : ids) {
    const std::optional<TransferResult> result = session->Take(id);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, TransferOutcome::kDone);
    EXPECT_TRUE(std::string(result->body.begin(), result->body.end()) == song_);
  }
}

}  // namespace
}  // namespace singrove::net
