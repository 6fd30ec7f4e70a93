#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "follow/FollowList.h"

namespace singrove::follow {

// How one singer's part of a sync ended, from the best to the worst for the exit status.
enum class SingerStatus {
  kOk,           // the listing read whole and every listed recording is in the folder
  kFailed,       // a recording failed (or the folder could not be used)
  kIncomplete,   // the listing could not be read whole
  kSuspicious,   // the listing looked wrong: nothing was marked gone
  kLocked,       // another run holds the folder
  kInterrupted,  // Ctrl+C or SIGTERM
};

// "ok", "failed", "incomplete", "suspicious", "locked", "interrupted".
std::string_view StatusName(SingerStatus status);

// A recording that a sync names: new (with its file), failed (with why) or gone (with its file).
struct SyncedRecording {
  std::string shareId = {};
  std::string title = {};  // UTF-8
  std::string file = {};   // UTF-8; "" for a failure
  std::string reason = {};
};

// What a sync did for one singer.
struct SingerSync {
  std::string uid = {};
  std::string name = {};  // UTF-8
  std::filesystem::path dir = {};
  std::vector<SyncedRecording> added = {};  // saved in this run
  std::size_t present = 0;                  // already in the folder
  std::vector<SyncedRecording> failed = {};
  std::vector<SyncedRecording> gone = {};  // marked gone in this run
  SingerStatus status = SingerStatus::kFailed;
};

// The singer's object of standard output and the run log: uid, name, dir, new, present, failed,
// gone and status.
nlohmann::json SingerObject(const SingerSync& singer);

// The exit status of a sync of these singers: 130 when one was interrupted, else 1 when one
// failed, was incomplete or suspicious, else 75 when one was locked, else 0.
int SyncExitStatus(std::span<const SingerSync> singers);

// The singers a sync takes: every followed one, or those named (in the list's order); a named
// uid that is not followed leaves *notFollowed set to it and nothing chosen.
std::vector<FollowedSinger> SingersToSync(const FollowList& list, std::span<const std::string> uids,
                                          std::string* notFollowed);

// The run log's record of a sync: start and end (UTC), by ("hand" or "schedule"), the exit
// status and the singers' objects.
nlohmann::json SyncRecord(const std::string& start, const std::string& end, bool scheduled,
                          int exitStatus, std::span<const SingerSync> singers);

}  // namespace singrove::follow
