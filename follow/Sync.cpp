/*
 * Turns the per-singer results of a sync into JSON and an exit status. Before a run, SingersToSync
 * picks which followed singers it takes. Afterwards, SingerObject renders each SingerSync through
 * RecordingObjects and StatusName, and SyncExitStatus ranks all statuses into one code. SyncRecord
 * wraps those objects with the start, end, trigger and exit code into the run log's record.
 * Nothing here keeps state between calls.
 */
#include "follow/Sync.h"

#include <algorithm>

#include "platform/files/FileNames.h"

namespace singrove::follow {
namespace {

using nlohmann::json;

// SyncExitStatus ranks these: interrupted over failed, failed over try-later, try-later over done.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitTryLater = 75;
constexpr int kExitInterrupted = 130;

// Failed recordings carry their reason and new or gone ones their file, so each object has three
// keys. An empty vector gives an empty array, not null.
json RecordingObjects(const std::vector<SyncedRecording>& recordings, bool withReason) {
  json list = json::array();
  for (const SyncedRecording& recording : recordings) {
    json object = {{"shareId", recording.shareId}, {"title", recording.title}};
    if (withReason) {
      object["reason"] = recording.reason;
    } else {
      object["file"] = recording.file;
    }
    list.push_back(std::move(object));
  }
  return list;
}

// False for an empty span.
bool Has(std::span<const SingerSync> singers, SingerStatus status) {
  return std::any_of(singers.begin(), singers.end(),
                     [status](const SingerSync& singer) { return singer.status == status; });
}

}  // namespace

std::string_view StatusName(SingerStatus status) {
  switch (status) {
    case SingerStatus::kOk:
      return "ok";
    case SingerStatus::kFailed:
      return "failed";
    case SingerStatus::kIncomplete:
      return "incomplete";
    case SingerStatus::kSuspicious:
      return "suspicious";
    case SingerStatus::kLocked:
      return "locked";
    case SingerStatus::kInterrupted:
      return "interrupted";
  }
  // Reached only for a value outside the enumerators, such as one cast from an int; it is reported
  // as failed.
  return "failed";
}

json SingerObject(const SingerSync& singer) {
  return {{"uid", singer.uid},
          {"name", singer.name},
          {"dir", Utf8OfPath(singer.dir)},
          {"new", RecordingObjects(singer.added, false)},
          {"present", singer.present},
          {"failed", RecordingObjects(singer.failed, true)},
          {"gone", RecordingObjects(singer.gone, false)},
          {"status", StatusName(singer.status)}};
}

int SyncExitStatus(std::span<const SingerSync> singers) {
  // The order of checks sets precedence: one interrupted singer gives 130 even when others failed,
  // and locked gives 75 only when nothing failed. An empty span gives 0.
  if (Has(singers, SingerStatus::kInterrupted)) return kExitInterrupted;
  if (Has(singers, SingerStatus::kFailed) || Has(singers, SingerStatus::kIncomplete) ||
      Has(singers, SingerStatus::kSuspicious)) {
    return kExitFailed;
  }
  return Has(singers, SingerStatus::kLocked) ? kExitTryLater : kExitDone;
}

std::vector<FollowedSinger> SingersToSync(const FollowList& list, std::span<const std::string> uids,
                                          std::string* notFollowed) {
  // Every named uid is checked before any is chosen. With uids {a, x, y} where x and y are
  // unfollowed, the result is empty and *notFollowed is x.
  for (const std::string& uid : uids) {
    const bool followed =
        std::any_of(list.singers.begin(), list.singers.end(),
                    [&uid](const FollowedSinger& singer) { return singer.uid == uid; });
    if (!followed) {
      *notFollowed = uid;
      return {};
    }
  }
  std::vector<FollowedSinger> chosen;
  // Walks the follow list rather than uids, so the result keeps the list's order and a uid named
  // twice is chosen once. Empty uids chooses everyone.
  for (const FollowedSinger& singer : list.singers) {
    if (uids.empty() || std::find(uids.begin(), uids.end(), singer.uid) != uids.end()) {
      chosen.push_back(singer);
    }
  }
  return chosen;
}

json SyncRecord(const std::string& start, const std::string& end, bool scheduled, int exitStatus,
                std::span<const SingerSync> singers) {
  json objects = json::array();
  for (const SingerSync& singer : singers) objects.push_back(SingerObject(singer));
  return {{"start", start},
          {"end", end},
          {"by", scheduled ? "schedule" : "hand"},
          {"exit", exitStatus},
          {"singers", std::move(objects)}};
}

}  // namespace singrove::follow
