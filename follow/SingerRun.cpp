/*
 * Turns one followed singer's archive results into the SingerSync of a run record, and counts the
 * recordings that a folder's archive index lists as saved. SingerSyncOf sorts each item by its
 * state into added, present, failed or gone. It names the singer from the profile title, or else
 * from the last logged sync, or else by the uid.
 */
#include "follow/SingerRun.h"

#include "archive/ArchiveIndex.h"
#include "platform/codepage/Utf8Text.h"
#include "service/SingerName.h"

namespace singrove::follow {
namespace {

using archive::ArchiveItem;
using archive::ItemState;

// Each text goes through ReplaceInvalidUtf8 so the record holds valid UTF-8 when it is written as
// JSON.
SyncedRecording RecordingOf(const ArchiveItem& item) {
  return {.shareId = ReplaceInvalidUtf8(item.shareId),
          .title = ReplaceInvalidUtf8(item.title),
          .file = ReplaceInvalidUtf8(item.file),
          .reason = ReplaceInvalidUtf8(item.reason)};
}

std::string NameOf(const FollowedSinger& singer, const std::string& profileTitle,
                   const std::map<std::string, LastSync>& lastSyncs) {
  // A profile title comes first. The name a previous run logged is used when no title came, and
  // the uid when neither is known.
  if (!profileTitle.empty()) return ReplaceInvalidUtf8(SingerNameUtf8(profileTitle, singer.uid));
  const auto last = lastSyncs.find(singer.uid);
  if (last != lastSyncs.end()) {
    const auto name = last->second.singer.find("name");
    if (name != last->second.singer.end() && name->is_string()) return name->get<std::string>();
  }
  return singer.uid;
}

}  // namespace

SingerSync SingerSyncOf(const FollowedSinger& singer, const std::string& profileTitle,
                        std::span<const ArchiveItem> items, SingerStatus status,
                        const std::map<std::string, LastSync>& lastSyncs) {
  SingerSync sync{.uid = singer.uid,
                  .name = NameOf(singer, profileTitle, lastSyncs),
                  .dir = singer.dir,
                  .status = status};
  for (const ArchiveItem& item : items) {
    if (item.state == ItemState::kSaved) sync.added.push_back(RecordingOf(item));
    if (item.state == ItemState::kPresent) ++sync.present;
    if (item.state == ItemState::kFailed) sync.failed.push_back(RecordingOf(item));
    // Gone items marked goneBefore are left out, so a recording is listed as gone in one run only.
    if (item.state == ItemState::kGone && !item.goneBefore) {
      sync.gone.push_back(RecordingOf(item));
    }
  }
  return sync;
}

// Counts the entries of dir's archive index whose status is kSaved. Entries of any other status
// are not counted.
std::size_t SavedRecordings(const std::filesystem::path& dir) {
  std::size_t saved = 0;
  for (const archive::IndexEntry& entry :
       archive::ReadIndex(dir / archive::kIndexFileName).entries) {
    if (entry.status == archive::EntryStatus::kSaved) ++saved;
  }
  return saved;
}

}  // namespace singrove::follow
