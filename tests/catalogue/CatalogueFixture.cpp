/*
 * Builds an archive folder for catalogue tests. MakeArchiveFolder appends one index line per
 * recording to the folder's index file and writes the demo tone as the audio of each recording
 * that names a file. It returns the entries together with a CatalogueInput whose listing holds
 * every share id not marked gone. VariedRecordings supplies the recordings: plain titles with odd
 * punctuation, one failed without a file, one gone that still has its file, and one per hostile
 * title without playing seconds.
 */
#include "tests/catalogue/CatalogueFixture.h"

#include <fstream>

#include "demo/Audio.h"
#include "platform/files/FileNames.h"

namespace singrove::test {

FixtureFolder MakeArchiveFolder(const std::filesystem::path& folder,
                                const std::vector<FixtureRecording>& recordings,
                                std::string singer) {
  // Every entry takes the uid fixed here.
  FixtureFolder made{.input = {.folder = folder, .uid = "10037", .singer = std::move(singer)}};
  catalogue::CatalogueInput& input = made.input;
  // Append mode keeps any index lines already in the folder.
  std::ofstream index(folder / archive::kIndexFileName, std::ios::binary | std::ios::app);
  const auto tone = demo::ToneAudio();
  for (const FixtureRecording& recording : recordings) {
    // bytes is the tone's size when a file is written and 0 otherwise; sha256 and validator stay
    // empty.
    archive::IndexEntry entry{.uid = input.uid,
                              .shareId = recording.shareId,
                              .songPage = "http://127.0.0.1/play?s=" + recording.shareId,
                              .title = recording.title,
                              .comments = recording.comments,
                              .plays = recording.plays,
                              .file = recording.file,
                              .bytes = recording.file.empty() ? 0 : tone.size(),
                              .sha256 = "",
                              .status = recording.status,
                              .reason = recording.reason,
                              .at = "2026-12-12T15:20:00Z",
                              .validator = "",
                              .playingSeconds = recording.playingSeconds,
                              .track = recording.track,
                              .firstSaved = "2026-12-01T08:00:00Z"};
    index << archive::IndexLine(entry) << '\n';
    if (!recording.file.empty()) {
      std::ofstream audio(folder / PathOfUtf8(recording.file), std::ios::binary);
      audio.write(reinterpret_cast<const char*>(tone.data()),
                  static_cast<std::streamsize>(tone.size()));
    }
    made.entries.push_back(std::move(entry));
    // A gone recording keeps its entry and index line but is left out of the listing, so the
    // catalogue sees it as no longer listed.
    if (recording.status != archive::EntryStatus::kGone) input.listing.push_back(recording.shareId);
  }
  input.entries = made.entries;  // a move keeps the entries where they are
  return made;
}

std::vector<FixtureRecording> VariedRecordings() {
  using archive::EntryStatus;
  std::vector<FixtureRecording> recordings = {
      {.shareId = "s1",
       .title = "晚风",
       .file = "晚风.m4a",
       .playingSeconds = 1,
       .track = 7,
       .plays = 120,
       .comments = 3},
      {.shareId = "s2",
       .title = "城南旧事 100%",
       .file = "城南旧事 100%.m4a",
       .playingSeconds = 1,
       .track = 6,
       .plays = 80,
       .comments = 9},
      {.shareId = "s3",
       .title = "#1 冠军",
       .file = "#1 冠军.m4a",
       .playingSeconds = 1,
       .track = 5,
       .plays = 45,
       .comments = 1},
      {.shareId = "s4",
       .title = "音频已删除",
       .file = "",
       .status = EntryStatus::kFailed,
       .reason = "HTTP 404",
       .track = 4},
      {.shareId = "s5",
       .title = "旧歌",
       .file = "旧歌.m4a",
       .status = EntryStatus::kGone,
       .playingSeconds = 1,
       .track = 3,
       .plays = 7},
  };
  // Ids run h1, h2 and so on, and each file is named after its id, so no hostile title ever
  // becomes a file name.
  for (std::size_t i = 0; i < kHostileTitles.size(); ++i) {
    const std::string id = "h" + std::to_string(i + 1);
    recordings.push_back({.shareId = id,
                          .title = kHostileTitles[i],
                          .file = id + ".m4a",
                          // Saved before durations were kept: no seconds.
                          .plays = 2,
                          .comments = 0});
  }
  return recordings;
}

}  // namespace singrove::test
