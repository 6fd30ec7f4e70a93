/*
 * Runs the sync command. It parses the flags and UIDs, needs both the configuration folder (the
 * follow list) and the state folder (the run log), reads the list, and picks the singers to sync.
 * Each singer is then archived in turn under its folder lock, and its line is printed as soon as
 * it ends. An interruption ends the loop after the current singer's line. The exit status comes
 * from all singers synced, and one record is appended to the run log even after an interruption; a
 * log that cannot be written is reported on err but leaves the exit status as it is.
 */
#include "cli/SyncCommand.h"

#include <map>
#include <vector>

#include "archive/ArchiveItem.h"
#include "cli/ArchiveCommand.h"
#include "cli/Arguments.h"
#include "cli/TerminalText.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "follow/SingerRun.h"
#include "follow/Sync.h"
#include "platform/files/AppFolders.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

using follow::SingerStatus;
using follow::SingerSync;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kHelp =
    R"(Usage: singrove sync [--json] [--scheduled] [--accept-listing] [--retag] [UID...]

Archives every followed user (or the UIDs named, which must be followed) one after another, in
the follow list's order, each into its folder with its own settings, as "singrove archive" does.
A user that fails does not stop the others.

Standard output gets per user a line: name, uid, new, present, failed, gone and status, separated
by tabs; then the files new in this run, indented. The status is ok, failed (a recording failed),
incomplete (the listing could not be read whole), suspicious (the listing looked wrong, so nothing
was marked gone), locked (another run holds the folder) or interrupted.

Each sync appends one line to the run log, sync.jsonl in the state folder.

Options:
  --json             one JSON object per user instead: uid, name, dir, new, present, failed,
                     gone and status
  --scheduled        record the sync in the run log as started by the schedule
  --accept-listing   mark the recordings no longer listed gone even when a listing looks wrong
  --retag            write the tags anew into the files saved before (of users with tags)
  -h, --help         show this help

Exit status: 0 every user ok, 1 one failed, was incomplete or suspicious, 2 a wrong command line,
a UID that is not followed or a follow list that cannot be read, 75 otherwise one was locked by
another run (try again later), 130 interrupted (the partial downloads are kept).
)";

// The parsed command line: the UIDs in the order given (empty means every followed singer) and one
// field per flag.
struct SyncArguments {
  std::vector<std::string> uids;
  bool json = false;
  bool scheduled = false;
  bool acceptListing = false;
  bool retag = false;
  bool help = false;
};

// UIDs are checked here only for their shape; whether each one is followed is checked later by
// SingersToSync.
SyncArguments Parse(std::span<const std::string> arguments, std::string* error) {
  SyncArguments parsed;
  const CommandOption known[] = {
      Flag("--json", &parsed.json),
      Flag("--scheduled", &parsed.scheduled),
      Flag("--accept-listing", &parsed.acceptListing),
      Flag("--retag", &parsed.retag),
  };
  *error = WalkOptions(arguments, "sync", known, &parsed.help, [&](const std::string& argument) {
    if (!follow::IsUid(argument)) return "a UID holds only digits and '-', not '" + argument + "'";
    parsed.uids.push_back(argument);
    return std::string();
  });
  return parsed;
}

// Maps how a singer's archive run ended to its sync status; any end not listed, kCannotStart among
// them, counts as kFailed.
SingerStatus StatusOf(ArchiveReport::End end) {
  switch (end) {
    case ArchiveReport::End::kComplete:
      return SingerStatus::kOk;
    case ArchiveReport::End::kIncomplete:
      return SingerStatus::kIncomplete;
    case ArchiveReport::End::kSuspicious:
      return SingerStatus::kSuspicious;
    case ArchiveReport::End::kLocked:
      return SingerStatus::kLocked;
    case ArchiveReport::End::kInterrupted:
      return SingerStatus::kInterrupted;
    default:
      return SingerStatus::kFailed;
  }
}

// Archives one singer and tells what came of it.
SingerSync SyncSinger(const follow::FollowedSinger& singer, const SyncArguments& parsed,
                      const std::map<std::string, follow::LastSync>& lastSyncs, std::ostream& err,
                      bool errIsTerminal, const InterruptWatch& interrupts) {
  // No out stream and no summary from the archive run itself; its progress and errors still go to
  // err.
  const ArchiveReport report = ArchiveWithFolderLock(
      {.uid = singer.uid,
       .folder = singer.dir,
       .jobs = singer.jobs,
       .tags = singer.tags,
       .retag = parsed.retag,
       .acceptListing = parsed.acceptListing},
      // Its summary is the sync's line on standard output.
      {.out = nullptr, .err = err, .errIsTerminal = errIsTerminal, .summary = false}, interrupts);
  SingerSync sync = follow::SingerSyncOf(singer, report.profileTitle, report.items,
                                         StatusOf(report.end), lastSyncs);
  // A run that could not start gets its error as one failed entry, so its line shows 1 failed and
  // the run log keeps the reason.
  if (report.end == ArchiveReport::End::kCannotStart) {
    sync.failed.push_back({.reason = ValidUtf8(report.error)});
  }
  return sync;
}

// Writes one tab-separated line such as "name\tuid\t2 new\t10 present\t0 failed\t1 gone\tok", then
// each new file on its own line indented by two spaces.
void PrintSummary(const SingerSync& sync, std::ostream& out) {
  out << sync.name << '\t' << sync.uid << '\t' << sync.added.size() << " new\t" << sync.present
      << " present\t" << sync.failed.size() << " failed\t" << sync.gone.size() << " gone\t"
      << follow::StatusName(sync.status) << '\n';
  for (const follow::SyncedRecording& recording : sync.added) out << "  " << recording.file << '\n';
  // Flushing makes each singer's line appear as soon as that singer is done, not when the whole
  // sync ends.
  out.flush();
}

}  // namespace

int RunSyncCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  std::string error;
  const SyncArguments parsed = Parse(arguments, &error);
  if (parsed.help && error.empty()) {
    out << kHelp;
    return kExitDone;
  }
  if (!error.empty()) {
    err << "singrove: " << ValidUtf8(error) << "\nTry 'singrove sync --help'.\n";
    return kExitUsage;
  }
  const std::filesystem::path configuration = ConfigurationFolder();
  const std::filesystem::path state = StateFolder();
  // Both folders are needed before any work starts: the list lives in one, the run log and last
  // syncs in the other.
  if (configuration.empty() || state.empty()) {
    err << "singrove: no configuration or state folder (set HOME, or XDG_CONFIG_HOME and "
           "XDG_STATE_HOME)\n";
    return kExitFailed;
  }
  const follow::ListReading reading = follow::ReadFollowList(configuration);
  if (!reading.ok) {
    err << "singrove: " << ValidUtf8(reading.problem) << '\n';
    return kExitUsage;
  }
  std::string notFollowed;
  // notFollowed comes back naming a requested UID that the list lacks; the sync then stops with
  // exit code 2 before any archive run.
  const std::vector<follow::FollowedSinger> singers =
      follow::SingersToSync(reading.list, parsed.uids, &notFollowed);
  if (!notFollowed.empty()) {
    err << "singrove: " << notFollowed << " is not followed\n";
    return kExitUsage;
  }
  // The start time is taken before the first singer so the run record covers the whole sync.
  const std::string start = UtcNow();
  // The last syncs are read once, before this run appends its own record.
  const auto lastSyncs = follow::LastSyncs(state);
  std::vector<SingerSync> synced;
  // Ctrl+C or SIGTERM stops the singer's run at its next step and the sync after it.
  const InterruptWatch interrupts;
  for (const follow::FollowedSinger& singer : singers) {
    synced.push_back(SyncSinger(singer, parsed, lastSyncs, err, errIsTerminal, interrupts));
    // An interruption seen after a singer's run marks that singer interrupted whatever its archive
    // run reported.
    if (interrupts.Interrupted()) synced.back().status = SingerStatus::kInterrupted;
    if (parsed.json) {
      out << follow::SingerObject(synced.back())
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
          << '\n';
      out.flush();
    } else {
      PrintSummary(synced.back(), out);
    }
    // The interrupted singer is still printed, but the singers after it are neither synced nor
    // recorded.
    if (synced.back().status == SingerStatus::kInterrupted) break;
  }
  // The exit status is computed only over the singers actually synced.
  const int exitStatus = follow::SyncExitStatus(synced);
  std::string problem;
  // The record is appended even after an interruption; a failed write is only warned about and
  // does not change the exit status.
  if (!follow::AppendRunRecord(
          state, follow::SyncRecord(start, UtcNow(), parsed.scheduled, exitStatus, synced),
          &problem)) {
    err << "singrove: the run log cannot be written: " << ValidUtf8(problem) << '\n';
  }
  return exitStatus;
}

}  // namespace singrove
