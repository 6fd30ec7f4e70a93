// Tags in saved files: an MP4 file takes the title and the song page address; anything else is
// left byte for byte as it came.
#include <gtest/gtest.h>
#include <mp4file.h>
#include <mp4tag.h>

#include <fstream>

#include "archive/FinishFile.h"
#include "archive/PartFile.h"
#include "demo/Audio.h"
#include "platform/digest/Sha256.h"
#include "platform/tags/Mp4Tags.h"
#include "tests/cli/CliRun.h"

namespace singrove {
namespace {

// Binary mode keeps the bytes untranslated; the temporary stream closes at the end of the
// statement, so the file is complete before the next line reads or tags it.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Mp4Tags, TagAnMp4FileSoThatTagLibReadsTheTitleAndComment) {
  test::TemporaryFolder folder;
  const auto path = folder.Path() / "晚风.m4a";
  const auto tone = demo::ToneAudio();
  WriteBytes(path, {reinterpret_cast<const char*>(tone.data()), tone.size()});
  // The title holds quotes and non-ASCII characters so that their round trip through the tags is
  // checked.
  ASSERT_EQ(WriteMp4Tags(path, {.title = "晚风 \"Live\"", .comment = "http://h/play?s=u1w0001"}),
            TagOutcome::kTagged);

  // Reads the tags back through TagLib itself rather than through the code under test;
  // to8Bit(true) gives UTF-8 to compare with.
  TagLib::MP4::File file(path.c_str());
  ASSERT_TRUE(file.isValid());
  EXPECT_EQ(file.tag()->title().to8Bit(true), "晚风 \"Live\"");
  EXPECT_EQ(file.tag()->comment().to8Bit(true), "http://h/play?s=u1w0001");
  // A changed size shows the tags were written into the file itself.
  EXPECT_NE(test::ReadFile(path).size(), tone.size());
}

TEST(Mp4Tags, LeaveAFileThatIsNoMp4ByteForByte) {
  test::TemporaryFolder folder;
  // An empty file, plain text, a bare 8-byte box header that declares size 8 and type ftyp with no
  // body, and a run of 1000 0xFF bytes.
  const std::string cases[] = {
      "",
      "not audio at all",
      std::string("\0\0\0\x08"
                  "ftyp",
                  8),  // an MP4 box header with nothing after it
      test::ReadFile("/dev/null") + std::string(1000, '\xFF'),
  };
  for (const std::string& bytes : cases) {
    const auto path = folder.Path() / "x.m4a";
    WriteBytes(path, bytes);
    EXPECT_EQ(WriteMp4Tags(path, {.title = "t", .comment = "c"}), TagOutcome::kNotMp4) << bytes;
    // Declining a file must leave it exactly as it was, not rewritten.
    EXPECT_EQ(test::ReadFile(path), bytes);
  }
  // A path that does not exist is kFailed, distinct from kNotMp4.
  EXPECT_EQ(WriteMp4Tags(folder.Path() / "missing.m4a", {.title = "t", .comment = "c"}),
            TagOutcome::kFailed);
}

// Tests compare against a fresh call (came == ToneBytes()), relying on each call giving the same
// tone bytes.
std::string ToneBytes() {
  const auto tone = demo::ToneAudio();
  return {reinterpret_cast<const char*>(tone.data()), tone.size()};
}

TEST(Mp4Tags, TagBytesInMemoryAsTheFileWayDoes) {
  test::TemporaryFolder folder;
  // Sets every field, artist, album and track included, so that both ways are compared on the full
  // tag set.
  const Mp4TagSet tags{.title = "晚风",
                       .artist = "小林",
                       .album = "小林 · S",
                       .track = 7,
                       .comment = "http://h/play?s=u1w0001"};
  const auto path = folder.Path() / "a.m4a";
  WriteBytes(path, ToneBytes());
  ASSERT_EQ(WriteMp4Tags(path, tags), TagOutcome::kTagged);

  std::string bytes = ToneBytes();
  // TagMp4Bytes rewrites bytes in place; the check that follows requires it to equal, byte for
  // byte, the file tagged through its path.
  const TaggedBytes tagged = TagMp4Bytes(bytes, tags);
  EXPECT_EQ(tagged.outcome, TagOutcome::kTagged);
  EXPECT_EQ(bytes, test::ReadFile(path));
  // Both the value and whether one is present must match the playing time TagLib reads from the
  // tagged file.
  EXPECT_EQ(tagged.playingSeconds, Mp4Seconds(path));  // the playing time TagLib reads
  EXPECT_TRUE(tagged.playingSeconds);

  for (const std::string& notMp4 : {std::string(), std::string("not audio at all"),
                                    std::string("\0\0\0\x08"
                                                "ftyp",
                                                8)}) {
    std::string kept = notMp4;
    // Declined bytes in memory stay untouched as well.
    EXPECT_EQ(TagMp4Bytes(kept, tags).outcome, TagOutcome::kNotMp4);
    EXPECT_EQ(kept, notMp4);
  }
}

// A download finished in memory, open or closed before (it waited for its track number), and one
// finished through its path (as a large one is) end alike: the same bytes in place, digest, size
// and playing time; a file that is no MP4 stays byte for byte.
TEST(FinishFile, FinishInMemoryAsThroughThePath) {
  test::TemporaryFolder folder;
  const archive::RecordingTags recording{
      .title = "晚风", .singer = "小林", .track = 3, .songPage = "http://h/play?s=u1w0001"};
  // Writes what came into a .part file, then either hands FinishFile the open part with no digest,
  // or closes it first, passing the digest from Close and dropping the part so only path and
  // digest remain. The test passes 0 for the path way and kTagInMemoryUpTo for the in-memory way.
  const auto finish = [&](const std::string& came, const std::string& name, bool keepOpen,
                          std::uint64_t inMemoryUpTo) {
    const auto partial = folder.Path() / (name + ".part");
    std::shared_ptr<archive::PartFile> part = archive::PartFile::Open(partial);
    EXPECT_TRUE(part && part->Begin(0) &&
                part->Write(reinterpret_cast<const unsigned char*>(came.data()), came.size()));
    const std::string sha256 = keepOpen ? "" : part->Close(false);
    if (!keepOpen) part.reset();
    const archive::FinishedFile finished = archive::FinishFile({.part = part,
                                                                .sha256 = sha256,
                                                                .partial = partial,
                                                                .target = folder.Path() / name,
                                                                .tags = true,
                                                                .recording = recording},
                                                               inMemoryUpTo);
    EXPECT_FALSE(std::filesystem::exists(partial)) << name;
    // A file that cannot be digested yields "-", which fails the comparison.
    EXPECT_EQ(FileSha256(folder.Path() / name).value_or("-"), finished.sha256) << name;
    return finished;
  };
  for (const std::string& came : {ToneBytes(), std::string("not audio at all")}) {
    const archive::FinishedFile path = finish(came, "p.m4a", false, 0);
    ASSERT_TRUE(path.ok) << path.reason;
    // A tone is tagged with no reason; text is placed as it came with the reason "untagged".
    EXPECT_EQ(path.reason, came == ToneBytes() ? "" : "untagged");
    const std::string tagged = test::ReadFile(folder.Path() / "p.m4a");
    // The placed file differs from what came exactly when it was the tone, that is, when tags were
    // written.
    EXPECT_EQ(tagged == came, came != ToneBytes());
    // Both an open and a closed part finished in memory must match the path way in reason, digest,
    // size, playing time and bytes.
    for (const bool keepOpen : {true, false}) {
      const archive::FinishedFile memory =
          finish(came, "m.m4a", keepOpen, archive::kTagInMemoryUpTo);
      ASSERT_TRUE(memory.ok) << memory.reason;
      EXPECT_EQ(memory.reason, path.reason);
      EXPECT_EQ(memory.sha256, path.sha256);
      EXPECT_EQ(memory.bytes, path.bytes);
      EXPECT_EQ(memory.playingSeconds, path.playingSeconds);
      EXPECT_EQ(test::ReadFile(folder.Path() / "m.m4a"), tagged);
    }
  }
}

// Files finished as one group end as each would alone: tagged in memory, kept as they came when
// no tags are asked, left untagged when no MP4. Ones that cannot be put in place fail alone: a
// partial file that still holds what came stays, to be resumed; a tagged one is removed (resuming
// after its bytes would join two different files).
TEST(FinishFile, AGroupEndsAsEachFileWouldAlone) {
  test::TemporaryFolder folder;
  const archive::RecordingTags recording{.title = "晚风", .singer = "小林", .track = 1};
  // placed says whether the target can be put in place; the "missing/" subfolder is never made, so
  // those two cannot.
  struct Case {
    std::string name;
    std::string came;
    bool tags;
    bool placed;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"tagged.m4a", ToneBytes(), true, true, ""},
      {"as-came.m4a", ToneBytes(), false, true, ""},
      {"no-mp4.m4a", "not audio at all", true, true, "untagged"},
      {"missing/tagged.m4a", ToneBytes(), true, false, ""},
      {"missing/as-came.m4a", ToneBytes(), false, false, ""},
  };
  std::vector<archive::FileToFinish> files;
  for (const Case& each : cases) {
    // Partials are named by index (0.part to 4.part) so no two cases share one.
    const auto partial = folder.Path() / (std::to_string(files.size()) + ".part");
    const auto part = archive::PartFile::Open(partial);
    ASSERT_TRUE(
        part && part->Begin(0) &&
        part->Write(reinterpret_cast<const unsigned char*>(each.came.data()), each.came.size()));
    // Each part stays open and no digest is given, so the digest must come from FinishFiles
    // itself.
    files.push_back({.part = part,
                     .partial = partial,
                     .target = folder.Path() / each.name,
                     .tags = each.tags,
                     .recording = recording});
  }
  const std::vector<archive::FinishedFile> finished = archive::FinishFiles(files);
  ASSERT_EQ(finished.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& each = cases[k];
    EXPECT_EQ(finished[k].ok, each.placed) << each.name;
    // E.g. "missing/as-came.m4a" keeps its partial with what came, to be resumed, while
    // "missing/tagged.m4a" has tags asked and so loses its partial.
    const bool keepsPartial = !each.placed && !each.tags;
    EXPECT_EQ(std::filesystem::exists(files[k].partial), keepsPartial) << each.name;
    if (keepsPartial) {
      EXPECT_EQ(test::ReadFile(files[k].partial), each.came);
    }
    if (!each.placed) continue;
    EXPECT_EQ(finished[k].reason, each.reason) << each.name;
    const std::string saved = test::ReadFile(files[k].target);
    // Saved bytes equal what came unless tags were asked and the bytes were the tone; so
    // "no-mp4.m4a" and "as-came.m4a" stay as they came.
    EXPECT_EQ(saved == each.came, !(each.tags && each.came == ToneBytes())) << each.name;
    EXPECT_EQ(finished[k].sha256, FileSha256(files[k].target).value_or("-")) << each.name;
    EXPECT_EQ(finished[k].bytes, saved.size()) << each.name;
  }
  // finished[0] is "tagged.m4a".
  EXPECT_GT(finished[0].playingSeconds, 0);  // the tone's playing time, read by TagLib
}

TEST(Sha256, DigestsPiecesAndFilesAlike) {
  test::TemporaryFolder folder;
  WriteBytes(folder.Path() / "abc", "abc");
  EXPECT_EQ(FileSha256(folder.Path() / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Feeding "a" then "bc" must give the same digest as the whole file "abc".
  Sha256 pieces;
  pieces.Add(reinterpret_cast<const unsigned char*>("a"), 1);
  pieces.Add(reinterpret_cast<const unsigned char*>("bc"), 2);
  EXPECT_EQ(pieces.Finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A missing file has no digest rather than a digest of nothing.
  EXPECT_EQ(FileSha256(folder.Path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace singrove
