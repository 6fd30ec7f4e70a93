#pragma once

#include <map>
#include <optional>
#include <string>

#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "platform/schedule/Schedule.h"
#include "platform/toolkit/FollowWindow.h"

namespace singrove {

// What the follow window shows of the files underneath it: the follow list, the run log, the
// folders and the installed schedule.

// The row of a followed singer: its name and last sync as the run log has them; no recordings
// counted and no sync running.
FollowRow FollowRowOf(const follow::FollowedSinger& singer,
                      const std::map<std::string, follow::LastSync>& lastSyncs);

// The schedule part: the installed schedule (daily: checked at its time; every N hours: shown as
// such, unchecked, at 03:00), its next run, and how the last scheduled sync in the run log ended.
FollowScheduleView FollowScheduleOf(const std::optional<schedule::Schedule>& installed,
                                    const std::filesystem::path& stateFolder);

}  // namespace singrove
