#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace singrove::follow {

// The run log's file in the state folder: JSON Lines, one object a sync, such as
// {"start":"2026-01-31T08:00:00Z","end":"2026-01-31T08:05:00Z","by":"hand","exit":0,
//  "singers":[{"uid":"10037","name":"晚风","dir":"/home/a/Music/10037","new":[...],
//  "present":12,"failed":[...],"gone":[...],"status":"ok"}]}
inline constexpr std::string_view kRunLogFileName = "sync.jsonl";

// Appends one object as one line, in one write, to the run log in the state folder (both made
// when missing) and flushes it to the disk. A torn last line that an earlier writer left stays a
// line of its own. False, with why in *problem when given, when it cannot.
bool AppendRunRecord(const std::filesystem::path& stateFolder, const nlohmann::json& record,
                     std::string* problem = nullptr);

// The last sync of one singer that the run log records.
struct LastSync {
  std::string start, end;  // of the sync, UTC
  std::string by;          // "hand" or "schedule"
  nlohmann::json singer;   // the singer's object of that sync
};

// The run log's records, one a line; lines that are no JSON object and a last line without its
// line end (torn) are left out. A missing file has none.
std::vector<nlohmann::json> ReadRunRecords(const std::filesystem::path& stateFolder);

// The last sync of every singer the run log names, by uid.
std::map<std::string, LastSync> LastSyncs(const std::filesystem::path& stateFolder);

}  // namespace singrove::follow
