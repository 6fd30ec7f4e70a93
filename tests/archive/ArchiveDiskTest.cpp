// The disk work of an archive run done beside its transfers: every end is told only once its
// index line can be read back from the disk, and lines written in groups keep their order.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveRun.h"
#include "archive/DiskWorkers.h"
#include "archive/PartFile.h"
#include "platform/digest/Sha256.h"
#include "tests/archive/ArchiveFixture.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using archive::EntryStatus;
using archive::IndexEntry;
using archive::ItemState;
using test::ArchiveFixture;

// Reads the index at every end it is told of and notes what it finds for that recording.
class IndexReadingObserver final : public archive::ArchiveObserver {
 public:
  explicit IndexReadingObserver(fs::path dir) : dir_(std::move(dir)) {}

  void OnItemEnded(std::size_t, const archive::ArchiveItem& item) override {
    const auto index = test::IndexOf(dir_);
    const auto found = index.find(item.shareId);
    if (found == index.end()) {
      missing.push_back(item.shareId);
      return;
    }
    const IndexEntry& entry = found->second;
    const bool saved = item.state == ItemState::kSaved;
    if (saved && (entry.status != EntryStatus::kSaved || entry.bytes != item.bytes ||
                  entry.sha256 != FileSha256(dir_ / item.file))) {
      wrong.push_back(item.shareId);
    }
    if (item.state == ItemState::kFailed && entry.status != EntryStatus::kFailed) {
      wrong.push_back(item.shareId);
    }
    ++ended;
  }

  std::vector<std::string> missing;
  std::vector<std::string> wrong;
  int ended = 0;

 private:
  fs::path dir_;
};

TEST(ArchiveDisk, EveryEndIsToldOnlyOnceItsLineIsInTheIndex) {
  for (const bool tags : {false, true}) {
    ArchiveFixture fixture;
    auto songs = test::Songs(40, 20000);
    fixture.PutUser("31", songs);
    auto missing = std::make_shared<test::AudioServer>(songs[3].audio);
    missing->status = 404;
    fixture.ServeAudio("s4", missing);
    IndexReadingObserver observer(fixture.Dir());
    archive::ArchiveRun run({.uid = "31", .folder = fixture.Dir(), .jobs = 4, .tags = tags},
                            &observer);
    std::string error;
    ASSERT_TRUE(run.Run(&error)) << error;
    EXPECT_EQ(observer.ended, 40) << "tags " << tags;
    EXPECT_TRUE(observer.missing.empty()) << observer.missing.front();
    EXPECT_TRUE(observer.wrong.empty()) << observer.wrong.front();
    EXPECT_EQ(run.Totals().saved, 39u);
    EXPECT_EQ(run.Items().at(3).state, ItemState::kFailed);
  }
}

IndexEntry Entry(int k) {
  IndexEntry entry;
  entry.uid = "1";
  entry.shareId = "s" + std::to_string(k);
  entry.file = "Song " + std::to_string(k) + ".m4a";
  entry.status = EntryStatus::kFailed;
  return entry;
}

TEST(ArchiveDisk, LinesWrittenInGroupsComeBackInTheOrderAskedAndOnTheDisk) {
  for (const int threads : {0, 3}) {
    test::TemporaryFolder folder;
    const fs::path file = folder.Path() / "index.jsonl";
    archive::IndexWriter writer;
    ASSERT_TRUE(writer.Open(file));
    std::vector<archive::DiskWorkers::Done> done;
    {
      archive::DiskWorkers disk(&writer, threads, {});
      for (int k = 0; k < 200; ++k) disk.Record(static_cast<std::size_t>(k), 7, Entry(k));
      while (disk.Pending()) {
        disk.WaitForDone(std::chrono::milliseconds(50));
        for (auto& one : disk.Take()) done.push_back(std::move(one));
      }
    }
    ASSERT_EQ(done.size(), 200u) << "threads " << threads;
    const archive::IndexContents contents = archive::ReadIndex(file);
    ASSERT_EQ(contents.entries.size(), 200u);
    for (std::size_t k = 0; k < done.size(); ++k) {
      EXPECT_EQ(done[k].item, k);
      EXPECT_EQ(done[k].purpose, 7);
      EXPECT_TRUE(done[k].written);
      EXPECT_EQ(contents.entries[k].shareId, "s" + std::to_string(k));
    }
  }
}

TEST(ArchiveDisk, LinesThatCannotBeWrittenComeBackUnwritten) {
  archive::IndexWriter closed;  // never opened
  archive::DiskWorkers disk(&closed, 2, {});
  disk.Record(0, 0, Entry(1));
  while (disk.Pending()) {
    disk.WaitForDone(std::chrono::milliseconds(50));
    for (const auto& one : disk.Take()) EXPECT_FALSE(one.written);
  }
}

// Downloads that come whole together are finished in groups: more of them than a group holds, with
// lines and a failing file between, still come back one each, in the order asked, the files in
// place and their lines on the disk; a file that cannot be put in place keeps its partial file.
TEST(ArchiveDisk, FilesFinishedInGroupsComeBackInTheOrderAsked) {
  for (const int threads : {0, 3}) {
    test::TemporaryFolder folder;
    archive::IndexWriter writer;
    ASSERT_TRUE(writer.Open(folder.Path() / "index.jsonl"));
    std::vector<archive::DiskWorkers::Done> done;
    {
      archive::DiskWorkers disk(&writer, threads, {});
      for (int k = 0; k < 80; ++k) {
        const std::string came = "audio " + std::to_string(k);
        const fs::path partial = folder.Path() / ("f" + std::to_string(k) + ".part");
        const auto part = archive::PartFile::Open(partial);
        ASSERT_TRUE(part && part->Begin(0) &&
                    part->Write(reinterpret_cast<const unsigned char*>(came.data()), came.size()));
        // One in forty goes where no folder is.
        const fs::path target =
            folder.Path() / (k % 40 == 7 ? "missing/" : "") / ("f" + std::to_string(k));
        disk.Finish(static_cast<std::size_t>(k), 1,
                    {.part = part, .partial = partial, .target = target}, Entry(k));
        if (k % 10 == 0) disk.Record(1000 + static_cast<std::size_t>(k), 2, Entry(1000 + k));
      }
      while (disk.Pending()) {
        disk.WaitForDone(std::chrono::milliseconds(50));
        for (auto& one : disk.Take()) done.push_back(std::move(one));
      }
    }
    ASSERT_EQ(done.size(), 88u) << "threads " << threads;
    std::size_t next = 0;
    for (const auto& one : done) {
      EXPECT_TRUE(one.written);
      if (one.purpose == 2) continue;
      ASSERT_EQ(one.item, next++) << "threads " << threads;
      const fs::path file = folder.Path() / ("f" + std::to_string(one.item));
      const bool placed = one.item % 40 != 7;
      EXPECT_EQ(one.finished, placed) << one.item;
      EXPECT_EQ(one.entry.status, placed ? EntryStatus::kSaved : EntryStatus::kFailed);
      EXPECT_EQ(fs::exists(folder.Path() / ("f" + std::to_string(one.item) + ".part")), !placed);
      if (placed) {
        EXPECT_EQ(one.entry.sha256, FileSha256(file).value_or("-")) << one.item;
      }
    }
    EXPECT_EQ(archive::ReadIndex(folder.Path() / "index.jsonl").entries.size(), 88u);
  }
}

}  // namespace
}  // namespace singrove
