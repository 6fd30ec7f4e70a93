/*
 * Turns the follow list, the run log and the installed schedule into what the follow window shows:
 * a row for each followed singer from its last-sync record, and the schedule view with its next
 * run and the outcome of the last scheduled sync. Run-log times are UTC and are shown on the local
 * clock.
 */
#include "app/FollowRows.h"

#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/FollowTexts.h"

namespace singrove {
namespace {

// A UTC time of the run log on the local clock; the text itself when it is no such time.
std::string LocalText(const std::string& utc) {
  const std::optional<schedule::LocalTime> local = schedule::LocalTimeOfUtc(utc);
  // A time that does not parse is shown as written, not dropped.
  return local ? schedule::LocalTimeText(*local) : utc;
}

std::size_t SizeOf(const nlohmann::json& singer, const char* key) {
  const auto found = singer.find(key);
  // A missing or non-array key counts as 0, so an old or partial record still gives a row.
  return found != singer.end() && found->is_array() ? found->size() : 0;
}

std::string StringOf(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// How a sync that exited with status ended, in words.
std::string ExitText(const nlohmann::json& exit) {
  // A missing or non-integer exit reads as unknown. 0, 75 and 130 read as the ok, locked and
  // interrupted status texts, and any other value as failures or an incomplete listing.
  if (!exit.is_number_integer()) return "结果不明";
  switch (exit.get<int>()) {
    case 0:
      return FollowStatusText("ok");
    case 75:
      return FollowStatusText("locked");
    case 130:
      return FollowStatusText("interrupted");
    default:
      return "有失败或列表不完整";
  }
}

// The last sync column of the singer's object of a sync that ended at end (UTC).
FollowLastSync FollowLastSyncOf(const std::string& end, const nlohmann::json& singer) {
  return {.when = LocalText(end),
          .added = SizeOf(singer, "new"),
          .failed = SizeOf(singer, "failed"),
          .status = StringOf(singer, "status")};
}

}  // namespace

FollowRow FollowRowOf(const follow::FollowedSinger& singer,
                      const std::map<std::string, follow::LastSync>& lastSyncs) {
  // The row starts with the uid and folder only; a name and last sync come only when the run log
  // has a sync for this uid.
  FollowRow row{.uid = singer.uid, .folder = ArchivePathText(singer.dir)};
  const auto last = lastSyncs.find(singer.uid);
  if (last != lastSyncs.end()) {
    row.name = StringOf(last->second.singer, "name");
    row.last = FollowLastSyncOf(last->second.end, last->second.singer);
  }
  return row;
}

FollowScheduleView FollowScheduleOf(const std::optional<schedule::Schedule>& installed,
                                    const std::filesystem::path& stateFolder) {
  FollowScheduleView view;
  if (installed) {
    if (installed->kind == schedule::Schedule::Kind::kDaily) {
      view.daily = true;
      view.hour = installed->hour;
      view.minute = installed->minute;
    } else {
      // A schedule that is not daily leaves daily false and shows only its hours.
      view.everyHours = installed->hours;
    }
    // The next run is computed from the local time now.
    view.nextRun = schedule::LocalTimeText(schedule::NextRun(*installed, schedule::LocalNow()));
  }
  // An empty state folder means the run log is not read.
  if (stateFolder.empty()) return view;
  const std::vector<nlohmann::json> records = follow::ReadRunRecords(stateFolder);
  // The records are walked from the newest and the loop stops at the first one whose "by" is
  // "schedule", so syncs started by hand are passed over.
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (StringOf(*record, "by") != "schedule") continue;
    view.lastRun = LocalText(StringOf(*record, "end")) + " " +
                   ExitText(record->value("exit", nlohmann::json()));
    break;
  }
  return view;
}

}  // namespace singrove
