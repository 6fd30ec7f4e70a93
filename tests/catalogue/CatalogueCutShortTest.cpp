// Writes cut short (Linux, in forked children): on a full disk, staged as a file-size limit, the
// catalogue's previous files stay whole, no temporary stays and the result names what failed; a
// process killed while it writes leaves a whole page.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "catalogue/Catalogue.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Utf8Path.h"

namespace singrove::catalogue {
namespace {

using test::ReadFile;
using test::TemporaryFolder;

bool HoldsTemporaries(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".singrove-")) return true;
  }
  return false;
}

// The child's writes past the limit fail (EFBIG) instead of ending it (SIGXFSZ).
TEST(CatalogueWriter, AFailedWriteKeepsThePreviousFilesWholeAndNoTemporary) {
  TemporaryFolder folder;
  test::FixtureFolder made =
      test::MakeArchiveFolder(folder.Path(), test::VariedRecordings(), "歌手");
  CatalogueInput& input = made.input;
  ASSERT_TRUE(WriteCatalogue(input).Succeeded());
  const std::string page = ReadFile(folder.Path() / "index.html");
  const std::string playlist = ReadFile(folder.Path() / test::Utf8Path("歌手.m3u8"));
  input.archivedAt = "2027-01-01T00:00:00Z";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{.rlim_cur = 200, .rlim_max = 200};
    setrlimit(RLIMIT_FSIZE, &limit);
    const CatalogueResult result = WriteCatalogue(input);
    const bool saysSo =
        !result.Succeeded() && result.failed == std::vector<std::string>{"index.html", "歌手.m3u8"};
    _exit(saysSo ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the result does not name both failed files";
  EXPECT_EQ(ReadFile(folder.Path() / "index.html"), page);
  EXPECT_EQ(ReadFile(folder.Path() / test::Utf8Path("歌手.m3u8")), playlist);
  EXPECT_FALSE(HoldsTemporaries(folder.Path()));
}

TEST(CatalogueWriter, AProcessKilledWhileWritingLeavesAWholePage) {
  TemporaryFolder folder;
  test::FixtureFolder made =
      test::MakeArchiveFolder(folder.Path(), test::VariedRecordings(), "歌手");
  CatalogueInput& input = made.input;
  ASSERT_TRUE(WriteCatalogue(input).Succeeded());
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(started[0]);
    for (int run = 0;; ++run) {
      input.singer = "歌手" + std::to_string(run);  // each page differs from the one before
      WriteCatalogue(input);
      if (run == 2) static_cast<void>(write(started[1], "w", 1));
    }
  }
  close(started[1]);
  char byte = 0;
  ASSERT_EQ(read(started[0], &byte, 1), 1);
  close(started[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string page = ReadFile(folder.Path() / "index.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

}  // namespace
}  // namespace singrove::catalogue
