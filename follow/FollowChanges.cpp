// Changes of the follow list: each one holds the list's lock while it re-reads the list and
// writes it whole, so that changes made at once by several processes all stay.
#include <algorithm>
#include <functional>

#include "follow/FollowList.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/Folders.h"
#include "platform/files/LongPaths.h"
#include "platform/files/ReplacementFile.h"

namespace singrove::follow {
namespace {

using Status = ChangeResult::Status;

// Builds a result with only its status and message set. added stays false, and singer and otherUid
// stay empty.
ChangeResult Failure(Status status, std::string message) {
  ChangeResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

// Turns the whole list into text and appends it to a ReplacementFile for the list's file. Returns
// false when opening, appending or committing fails.
bool WriteList(const std::filesystem::path& configurationFolder, const FollowList& list,
               ChangeHooks hooks) {
  const std::string text = FollowListText(list);
  ReplacementFile file;
  if (!file.Open(configurationFolder / kListFileName) ||
      !file.Append(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
    return false;
  }
  // The hook runs after the full text is appended but before Commit. A test that stops here still
  // finds the old list file in place.
  if (hooks.beforeReplace != nullptr) hooks.beforeReplace();
  return file.Commit();
}

// Runs edit on the list read under the list's lock, and writes the list it leaves when edit
// answers kDone.
ChangeResult ChangeList(const std::filesystem::path& configurationFolder, ChangeHooks hooks,
                        const std::function<ChangeResult(FollowList&)>& edit) {
  const std::string folderText = Utf8OfPath(configurationFolder);
  std::error_code error;
  // The folder is made first so the lock file and the list file have a place. A folder that
  // already exists gives no error.
  std::filesystem::create_directories(SystemPath(configurationFolder), error);
  if (error) {
    return Failure(Status::kFailed,
                   "cannot make the folder " + folderText + ": " + error.message());
  }
  FileLock lock;
  // Waits until the lock is free. Every change takes this lock before it reads, so two processes
  // never read and write the list in between each other.
  const LockResult locked = lock.Take(configurationFolder / kListLockName, LockWait::kUntilFree);
  if (locked.status != LockResult::Status::kTaken) {
    return Failure(Status::kFailed, "cannot lock the follow list: " + locked.reason);
  }
  // The list is read only once the lock is held, so a change another process wrote while this one
  // waited is kept. An unreadable file ends the change before edit runs.
  ListReading reading = ReadFollowList(configurationFolder);
  if (!reading.ok) return Failure(Status::kUnreadableList, reading.problem);
  ChangeResult result = edit(reading.list);
  // Any status other than kDone returns without writing, so a refused edit leaves the file as it
  // was.
  if (result.status != Status::kDone) return result;
  if (!WriteList(configurationFolder, reading.list, hooks)) {
    return Failure(Status::kFailed,
                   "cannot write " + Utf8OfPath(configurationFolder / kListFileName));
  }
  return result;
}

// A linear search by uid that gives end() when the uid is absent. A list that ReadFollowList
// accepted holds each uid once, so the first match is the only one.
std::vector<FollowedSinger>::iterator Find(FollowList& list, std::string_view uid) {
  return std::find_if(list.singers.begin(), list.singers.end(),
                      [uid](const FollowedSinger& singer) { return singer.uid == uid; });
}

ChangeResult Apply(FollowList& list, const FollowChange& change) {
  if (!IsUid(change.uid)) return Failure(Status::kFailed, "not a uid: " + change.uid);
  // jobs is checked only when the change names it. Otherwise the singer's stored jobs are kept as
  // they are.
  if (change.jobs && (*change.jobs < 1 || *change.jobs > kMostJobs)) {
    return Failure(Status::kFailed, "jobs must be from 1 to " + std::to_string(kMostJobs));
  }
  ChangeResult result;
  auto singer = Find(list, change.uid);
  result.added = singer == list.singers.end();
  // A new singer starts from the defaults, with defaultDir as its folder. A followed singer starts
  // from a copy, so the list itself stays unchanged until every check has passed.
  FollowedSinger changed = result.added ? FollowedSinger{change.uid, change.defaultDir} : *singer;
  if (change.dir) changed.dir = *change.dir;
  // This fails when an empty dir is given, or when a new singer has no dir and defaultDir is
  // empty.
  if (changed.dir.empty()) return Failure(Status::kFailed, "no folder for uid " + change.uid);
  // The folder is made absolute before it is compared with the others and stored, as ReadSinger
  // requires.
  changed.dir = AbsoluteFolder(changed.dir);
  if (change.jobs) changed.jobs = *change.jobs;
  if (change.tags) changed.tags = *change.tags;
  for (const FollowedSinger& other : list.singers) {
    // The singer's own entry is skipped, so changing only its jobs or tags is no conflict. For
    // example, uid 10037 asking for /m/a while 20041 holds /m/a gives kFolderInUse with otherUid
    // 20041.
    if (other.uid == change.uid || !SameFolder(other.dir, changed.dir)) continue;
    result = Failure(Status::kFolderInUse, "the folder " + Utf8OfPath(changed.dir) +
                                               " is the folder of followed uid " + other.uid);
    result.otherUid = other.uid;
    return result;
  }
  // A new singer goes to the end, which keeps the list in the order singers were first followed.
  if (result.added) {
    list.singers.push_back(changed);
  } else {
    *singer = changed;
  }
  result.status = Status::kDone;
  result.singer = std::move(changed);
  return result;
}

}  // namespace

ChangeResult Follow(const std::filesystem::path& configurationFolder, const FollowChange& change,
                    ChangeHooks hooks) {
  return ChangeList(configurationFolder, hooks,
                    [&change](FollowList& list) { return Apply(list, change); });
}

ChangeResult Unfollow(const std::filesystem::path& configurationFolder, std::string_view uid,
                      ChangeHooks hooks) {
  return ChangeList(configurationFolder, hooks, [uid](FollowList& list) {
    const auto singer = Find(list, uid);
    if (singer == list.singers.end()) {
      return Failure(Status::kNotFollowed, "uid " + std::string(uid) + " is not followed");
    }
    ChangeResult result;
    result.status = Status::kDone;
    // The singer is copied out before erase, because erase invalidates the iterator.
    result.singer = *singer;
    list.singers.erase(singer);
    return result;
  });
}

}  // namespace singrove::follow
