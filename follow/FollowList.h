#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace singrove::follow {

// The follow list's file in the configuration folder, and the lock file that its changes hold.
inline constexpr std::string_view kListFileName = "follows.json";
inline constexpr std::string_view kListLockName = "follows.json.lock";

// The most and the default downloads at once of a followed singer's runs.
inline constexpr int kMostJobs = 8;
inline constexpr int kDefaultJobs = 3;

// One followed singer and the settings of its runs.
struct FollowedSinger {
  std::string uid;            // digits and "-"
  std::filesystem::path dir;  // absolute
  int jobs = kDefaultJobs;    // 1 to kMostJobs
  bool tags = true;
};

// The followed singers, in the order they were first followed.
struct FollowList {
  std::vector<FollowedSinger> singers;
};

// What reading the list gave: the list, or what is wrong with its file.
struct ListReading {
  bool ok = false;
  FollowList list;
  // When not ok, one line naming the file and what is wrong with it, such as
  // "/home/a/.config/singrove/follows.json: not JSON (syntax error at byte 12)".
  std::string problem;
};

// Reads the list from the configuration folder; a missing file is an empty list.
ListReading ReadFollowList(const std::filesystem::path& configurationFolder);

// The list as its file's text.
std::string FollowListText(const FollowList& list);

// True for a uid the service can have: one or more digits and "-".
bool IsUid(std::string_view uid);

// A change of one singer: what follow names; what it leaves out stays as it is (or the defaults,
// for a singer not followed yet).
struct FollowChange {
  std::string uid = {};
  std::optional<std::filesystem::path> dir = {};
  std::optional<int> jobs = {};
  std::optional<bool> tags = {};
  std::filesystem::path defaultDir = {};  // the folder of a singer newly followed without dir
};

// What a change of the list did.
struct ChangeResult {
  enum class Status {
    kDone,
    kUnreadableList,  // the list's file cannot be read; it was left untouched
    kFolderInUse,     // the folder is another followed singer's
    kNotFollowed,     // unfollow of a uid not in the list
    kFailed,          // the list could not be locked or written; it is as it was
  };
  Status status = Status::kFailed;
  bool added = false;     // kDone: the singer was not followed before
  FollowedSinger singer;  // kDone: the singer as the list now holds it (unfollow: as it held it)
  std::string otherUid;   // kFolderInUse: the singer whose folder it is
  std::string message;    // not kDone: one line saying why, in English
};

// Steps of a change that a test can stop at, as a crash would.
struct ChangeHooks {
  // Called once the new list is written in full to its temporary file, before it replaces the
  // old one.
  void (*beforeReplace)() = nullptr;
};

// Adds the singer or changes what the change names of it. Holding the list's lock, it re-reads
// the list and writes it whole to a temporary file that replaces the old one.
ChangeResult Follow(const std::filesystem::path& configurationFolder, const FollowChange& change,
                    ChangeHooks hooks = {});

// Removes the singer from the list, in the same way.
ChangeResult Unfollow(const std::filesystem::path& configurationFolder, std::string_view uid,
                      ChangeHooks hooks = {});

}  // namespace singrove::follow
