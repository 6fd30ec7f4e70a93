/*
 * Runs the archive command: it parses the options and the UID and DIR arguments, takes the
 * folder's lock, then drives an ArchiveRun in 100 ms steps while CommandLineObserver prints each
 * ended recording and redraws the progress. Removing stale temporaries and reading the counts file
 * go on other threads during the run; the counts are awaited only when the catalogue is left.
 * After the run, the page, playlists and counts are written while the lock is still held, and the
 * run's end becomes the exit status.
 */
#include "cli/ArchiveCommand.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/ArchiveRun.h"
#include "catalogue/Counts.h"
#include "catalogue/RunEnd.h"
#include "cli/Arguments.h"
#include "cli/LiveDisplay.h"
#include "cli/TerminalText.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"
#include "platform/files/ReplacementFile.h"
#include "platform/terminal/Interrupts.h"
#include "service/Addresses.h"

namespace singrove {
namespace {

using archive::ArchiveItem;
using archive::ItemState;
using Clock = std::chrono::steady_clock;

namespace fs = std::filesystem;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// 130 follows the shell's convention of 128 plus the number of SIGINT.
constexpr int kExitInterrupted = 130;

constexpr const char* kHelp = R"(Usage: singrove archive [OPTIONS] UID DIR

Keeps a copy of every recording of the user UID in the folder DIR (made when missing): lists the
user as the window does, reads each song page and saves its audio as "TITLE.m4a". Stopped and
started again at any time, it goes on where it was: files already complete are not fetched again,
and a download cut off is resumed. DIR/singrove-archive.jsonl records every recording.

Standard output gets a line per recording as it ends: "saved", "present" (already in DIR) or
"failed", a tab, the file name, a tab, the title. Recordings archived before that the user no
longer lists come last, as "gone"; their files stay.

Options:
  --jobs N             at most N song pages and N downloads at once (1 to 8; default 3)
  --no-tags            keep every file exactly as the service sent it (default: each file's
                       tags get the title, the singer as artist, album artist and album, the
                       track number and the song page address)
  --retag              write the tags anew into the files saved before (each on a copy,
                       NAME.m4a.retag, renamed over the file)
  --json               one JSON object per line instead: shareId, title, file, status, bytes,
                       and reason for a failure
  --limit-rate BYTES   cap the total download rate (bytes a second; suffixes k and M)
  --verify             check the SHA-256 of files already in DIR; fetch again what differs
  --accept-listing     mark the recordings no longer listed gone even when the listing looks
                       wrong (fewer than half of those archived, or a profile of 0 works)
  -h, --help           show this help

Only one run at a time writes a folder: it holds DIR/.singrove-lock until it ends.

Exit status: 0 every listed recording is in DIR, 1 some failed, the listing could not be read
whole or it looked wrong (then nothing is marked gone), 2 a wrong command line, 75 another run
holds DIR (try again later), 130 interrupted (the partial downloads are kept for the next run).
A UID that begins with "-" follows "--": singrove archive -- -1 DIR
)";

// The archive's options plus the two flags that only the command line has.
struct ArchiveArguments {
  archive::ArchiveOptions options;
  bool json = false;
  bool help = false;
};

// A whole number with an optional suffix k (1024) or M (1024 * 1024).
std::optional<std::uint64_t> Rate(std::string_view text) {
  // Example: "2M" loses its suffix, reads 2 and gives 2097152. "1.5k" fails because from_chars
  // stops at the dot, and a bare "k" leaves nothing. A value whose product would pass UINT64_MAX
  // is refused before multiplying.
  std::uint64_t unit = 1;
  if (text.ends_with('k') || text.ends_with('K')) unit = 1024;
  if (text.ends_with('M') || text.ends_with('m')) unit = 1024 * 1024;
  if (unit != 1) text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value > UINT64_MAX / unit) {
    return std::nullopt;
  }
  return value * unit;
}

// Only a plain decimal from archive::kFewestJobs to archive::kMostJobs passes. A leading space, a
// '+' or trailing text fails.
std::optional<int> Jobs(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value < archive::kFewestJobs || value > archive::kMostJobs) {
    return std::nullopt;
  }
  return value;
}

// Reads the arguments; the reason in *error when they make no archive.
ArchiveArguments Parse(std::span<const std::string> arguments, std::string* error) {
  ArchiveArguments parsed;
  archive::ArchiveOptions& options = parsed.options;
  // The --jobs and --limit-rate handlers store 0 on a bad value and return a message, empty when
  // the value was read.
  const CommandOption known[] = {
      Flag("--json", &parsed.json),
      {.name = "--no-tags", .set = [&options] { options.tags = false; }},
      Flag("--retag", &options.retag),
      Flag("--verify", &options.verify),
      Flag("--accept-listing", &options.acceptListing),
      {.name = "--jobs",
       .take = [&options](const std::string& value) -> std::string {
         const std::optional<int> jobs = Jobs(value);
         options.jobs = jobs.value_or(0);
         return jobs ? "" : "--jobs takes a number from 1 to 8, not '" + value + "'";
       }},
      {.name = "--limit-rate",
       .take = [&options](const std::string& value) -> std::string {
         const std::optional<std::uint64_t> rate = Rate(value);
         options.maxBytesPerSecond = rate.value_or(0);
         return rate ? ""
                     : "--limit-rate takes bytes a second (suffixes k and M), not '" + value + "'";
       }},
  };
  std::vector<std::string> positional;
  *error = WalkOptions(arguments, "archive", known, &parsed.help, [&](const std::string& argument) {
    positional.push_back(argument);
    return std::string();
  });
  // Help wins over the positional checks, so "archive --help" needs no UID or DIR.
  if (!error->empty() || parsed.help) return parsed;
  // Only the first problem is reported, checked in this order: how many positionals there are, the
  // UID's form, then an empty DIR.
  if (positional.size() < 2) {
    *error = positional.empty() ? "missing UID and DIR" : "missing DIR";
  } else if (positional.size() > 2) {
    *error = "unexpected argument '" + positional[2] + "'";
  } else if (positional[0].empty() || !IsTypableUserId(positional[0])) {
    *error = "the UID '" + positional[0] + "' is not a user id (digits and the minus sign)";
  } else if (positional[1].empty()) {
    *error = "DIR is empty";
  }
  // These are filled even after an error; the caller then uses only the error.
  parsed.options.uid = positional.size() > 0 ? positional[0] : std::string();
  parsed.options.folder = PathOfUtf8(positional.size() > 1 ? positional[1] : std::string());
  return parsed;
}

std::string Mebibytes(std::uint64_t bytes) {
  char text[32];
  // Example: 1572864 bytes give "1.5 MiB".
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string Duration(double seconds) {
  // Rounds to whole seconds: 3725.4 gives 3725, written "1:02:05". Hours do not wrap.
  const auto whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// Writes what the run does to the command line's two streams.
class CommandLineObserver final : public archive::ArchiveObserver {
 public:
  // The progress display draws on err, and only when err is a terminal.
  explicit CommandLineObserver(const ArchivePrinting& printing)
      : json_(printing.json),
        out_(printing.out),
        err_(printing.err),
        terminal_(printing.errIsTerminal),
        summary_(printing.summary),
        display_(printing.err, printing.errIsTerminal) {}

  // Until Attach is called, ShowProgress draws nothing. The run is built after the observer
  // because it takes the observer.
  void Attach(const archive::ArchiveRun* run) { run_ = run; }

  void OnListing(const archive::ListingStatus& listing) override {
    // problemsShown_ remembers how many problems were already printed. A listing whose list grows
    // across calls therefore shows each problem once.
    for (; problemsShown_ < listing.problems.size(); ++problemsShown_) {
      Note("singrove: the listing is not whole: " + listing.problems[problemsShown_]);
    }
  }

  void OnItemEnded(std::size_t, const ArchiveItem& item) override {
    // Saved, present and failed items count toward done_ for the progress line. Gone ones are held
    // back, and other states are ignored.
    switch (item.state) {
      case ItemState::kSaved:
        ++done_;
        Print(item, "saved");
        break;
      case ItemState::kPresent:
        ++done_;
        Print(item, "present");
        break;
      case ItemState::kFailed:
        ++done_;
        Print(item, "failed");
        Note("singrove: failed: " + item.file + ": " + item.reason);
        break;
      case ItemState::kGone:
        gone_.push_back(item);  // printed last
        break;
      default:
        break;
    }
  }

  void OnFinished(const archive::ArchiveTotals& totals) override {
    // Gone items go out after every other line, as the help text promises.
    for (const ArchiveItem& item : gone_) Print(item, "gone");
    gone_.clear();
    // out is flushed and the display is cleared before the summary, so the summary is not drawn
    // into the progress lines.
    FlushLines();
    display_.Clear();
    if (!summary_) return;
    err_ << "singrove: " << totals.saved << " saved, " << totals.present << " already there, "
         << totals.failed << " failed, " << totals.gone << " gone";
    if (totals.stopped > 0) err_ << ", " << totals.stopped << " stopped";
    err_ << " (" << Mebibytes(totals.bytesReceived) << " received)\n";
    err_.flush();
  }

  // Sends the lines printed so far: called after each step of the run, so that the recordings a
  // step ends (thousands at once when a folder is already complete) go out in one write.
  void FlushLines() {
    if (out_ != nullptr) out_->flush();
  }

  // Redraws the progress display on the terminal, at most a few times a second.
  void ShowProgress(bool force = false) {
    if (!terminal_ || run_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    // Draws at most every 250 ms unless forced.
    if (!force && now - lastDrawn_ < std::chrono::milliseconds(250)) return;
    lastDrawn_ = now;
    const archive::ArchiveTotals totals = run_->Totals();
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    // The total is the larger of the recordings listed so far and the works count the profile
    // announced, with a negative count read as 0.
    const std::size_t total = std::max<std::size_t>(
        totals.listed, static_cast<std::size_t>(std::max(run_->Listing().worksCount, 0)));
    const double speed = elapsed > 0 ? static_cast<double>(totals.bytesReceived) / elapsed : 0;
    std::string text = std::to_string(done_) + "/" + std::to_string(total) + " done, " +
                       Mebibytes(totals.bytesReceived) + ", " +
                       Mebibytes(static_cast<std::uint64_t>(speed)) + "/s";
    // The time left assumes each remaining recording takes the average so far: 60 s elapsed for 10
    // of 40 gives 60 / 10 * 30 = 180 s, shown as "0:03:00 left".
    if (done_ > 0 && total > done_) {
      text += ", " +
              Duration(elapsed / static_cast<double>(done_) * static_cast<double>(total - done_)) +
              " left";
    }
    std::vector<std::string> lines = {text};
    // Adds one line per recording now downloading. The percentage uses integer division, so 999 of
    // 1000 bytes shows 99%.
    for (const ArchiveItem& item : run_->Items()) {
      if (item.state != ItemState::kDownloading) continue;
      std::string line = "  " + item.file + "  " + Mebibytes(item.received);
      if (item.size && *item.size > 0) {
        line += " of " + Mebibytes(*item.size) + " (" +
                std::to_string(item.received * 100 / *item.size) + "%)";
      }
      lines.push_back(line);
    }
    display_.Show(lines);
  }

 private:
  void Print(const ArchiveItem& item, std::string_view status) {
    if (out_ == nullptr) return;
    std::ostream& out = *out_;
    if (json_) {
      // ordered_json keeps the keys in the order written here.
      nlohmann::ordered_json line = {{"shareId", item.shareId},
                                     {"title", item.title},
                                     {"file", item.file},
                                     {"status", status},
                                     {"bytes", item.bytes}};
      if (item.state == ItemState::kFailed) line["reason"] = item.reason;
      // With error_handler_t::replace, invalid UTF-8 in a title or file name is written as U+FFFD
      // instead of throwing.
      out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
      // The text form is status, file and title separated by tabs.
      out << status << '\t' << ValidUtf8(item.file) << '\t' << ValidUtf8(item.title) << '\n';
    }
  }

  // A line on err above the progress display, after the lines on out before it.
  void Note(const std::string& line) {
    // out is flushed first, so the lines already printed come before this note when both streams
    // reach the same place. The display is cleared so the note is not drawn over.
    FlushLines();
    display_.Clear();
    err_ << ValidUtf8(line) << '\n';
    err_.flush();
  }

  bool json_;
  std::ostream* out_;
  std::ostream& err_;
  bool terminal_;
  bool summary_;
  const archive::ArchiveRun* run_ = nullptr;
  std::vector<ArchiveItem> gone_;
  std::size_t problemsShown_ = 0;
  std::size_t done_ = 0;
  LiveDisplay display_;
  // Set when the observer is built, just before the run starts; it drives the speed and the time
  // left.
  Clock::time_point started_ = Clock::now();
  Clock::time_point lastDrawn_{};
};

// Removes the temporaries that killed writers left in the folder on a thread of its own, while the
// run lists (at once on this thread when no thread can be started). Only other processes' are
// taken: the run's own stay.
std::future<void> RemoveStaleTemporariesAside(const fs::path& folder) {
  // std::async throws std::system_error when no thread can be started. The removal then runs here,
  // and an empty future is returned.
  try {
    return std::async(std::launch::async, [folder] { RemoveStaleTemporaries(folder); });
  } catch (const std::system_error&) {
    RemoveStaleTemporaries(folder);
    return {};
  }
}

// What a refused run says of the run that holds its folder.
std::string HolderText(const LockHolder& holder) {
  // A processId of 0 gives "another process". The time is added only when since is known.
  std::string text = holder.processId == 0 ? std::string("another process")
                                           : "process " + std::to_string(holder.processId);
  if (!holder.since.empty()) text += " since " + holder.since;
  return text;
}

// Leaves the folder's page, playlists and counts (as read while the run listed) after the run,
// while its lock is held; a file that could not be written makes a complete run a failed one.
void LeaveCatalogue(const archive::ArchiveRun& run, const std::string& uid,
                    const std::filesystem::path& folder, catalogue::CountsBySong counts,
                    ArchiveReport& report, std::ostream& err) {
  // The listing counts as whole only when it finished without problems, and only then are counts
  // appended.
  const archive::ListingStatus& listing = run.Listing();
  const catalogue::RunCatalogue left =
      catalogue::LeaveCatalogue({.folder = folder,
                                 .uid = uid,
                                 .profileTitle = listing.profileTitle,
                                 .items = report.items,
                                 .listingWhole = listing.finished && listing.problems.empty(),
                                 .entries = run.IndexEntries(),
                                 .counts = &counts});
  const std::string dir = ValidUtf8(Utf8OfPath(folder));
  // Files the catalogue found not made by this program are named, but they do not count as a
  // failure.
  for (const std::string& name : left.files.foreign) {
    err << "singrove: " << dir << "/" << ValidUtf8(name)
        << " was not made by singrove: it is left as it is\n";
  }
  if (left.Succeeded()) return;
  err << "singrove: the page, playlists or counts of " << dir << " could not be written";
  for (const std::string& name : left.files.failed) err << " (" << ValidUtf8(name) << ")";
  err << "; the previous ones stay\n";
  // Only a complete run turns failed here. An interrupted, incomplete or suspicious end keeps its
  // own status and exit code.
  if (report.end == ArchiveReport::End::kComplete) report.end = ArchiveReport::End::kFailed;
}

// How a run that went to its end ended.
ArchiveReport::End EndOf(const archive::ArchiveRun& run) {
  const archive::ListingStatus& listing = run.Listing();
  // The checks go in this order, so an interrupt outranks an incomplete listing, and a suspicious
  // listing outranks the items' own outcome.
  if (run.StopRequested()) return ArchiveReport::End::kInterrupted;
  if (!listing.finished || !listing.problems.empty()) return ArchiveReport::End::kIncomplete;
  if (run.Suspicious()) return ArchiveReport::End::kSuspicious;
  return run.Complete() ? ArchiveReport::End::kComplete : ArchiveReport::End::kFailed;
}

}  // namespace

ArchiveReport ArchiveWithFolderLock(archive::ArchiveOptions options,
                                    const ArchivePrinting& printing,
                                    const InterruptWatch& interrupts) {
  ArchiveReport report;
  std::ostream& err = printing.err;
  const std::string dir = ValidUtf8(Utf8OfPath(options.folder));
  // uid and folder are copied before options is moved into the run.
  const std::string uid = options.uid;
  const fs::path folder = options.folder;
  // The lock lies in the folder, so the folder comes first; a folder that cannot be made is
  // told by the run's start.
  std::error_code ignored;
  // The error is ignored here. If the folder is still not a directory afterwards, no lock is taken
  // and run.Start reports why.
  fs::create_directories(SystemPath(options.folder), ignored);
  FileLock lock;
  if (fs::is_directory(SystemPath(options.folder), ignored)) {
    // The temporaries of killed writers are removed below, while the run's index is read.
    const LockResult taken = TakeFolderLock(lock, options.folder, StaleTemporaries::kLeave);
    // A lock held by another run ends here with kLocked, and the holder is kept for the caller.
    if (taken.status == LockResult::Status::kHeld) {
      report.end = ArchiveReport::End::kLocked;
      report.holder = taken.holder;
      err << "singrove: " << dir << " is in use by " << HolderText(taken.holder)
          << "; try again later\n";
      return report;
    }
    // Any other failure to take the lock ends the run with its reason.
    if (taken.status != LockResult::Status::kTaken) {
      report.error = taken.reason;
      err << "singrove: " << ValidUtf8(taken.reason) << '\n';
      return report;
    }
  }
  CommandLineObserver observer(printing);
  archive::ArchiveRun run(std::move(options), &observer);
  observer.Attach(&run);
  const bool started = run.Start(&report.error);
  // A future from std::async waits in its destructor. staleRemoved is kept until the function
  // returns, so the removal ends before then. Without a lock, nothing is removed.
  const std::future<void> staleRemoved =
      lock.IsTaken() ? RemoveStaleTemporariesAside(folder) : std::future<void>();
  if (!started) {
    err << "singrove: " << ValidUtf8(report.error) << '\n';
    return report;
  }
  // The counts are read while the run works; get() waits for them when the catalogue is left.
  std::future<catalogue::CountsBySong> counts =
      catalogue::ReadCountsAside(folder / catalogue::kCountsFileName);
  // Step returns false once the run is over. An interrupt only requests a stop, so the run still
  // ends through its steps and its items still reach the observer.
  while (run.Step(std::chrono::milliseconds(100))) {
    if (interrupts.Interrupted()) run.RequestStop();
    observer.FlushLines();
    observer.ShowProgress();
  }
  report.end = EndOf(run);
  report.profileTitle = run.Listing().profileTitle;
  report.totals = run.Totals();
  // Copied before the catalogue is left, which reads the items from report.items.
  report.items.assign(run.Items().begin(), run.Items().end());
  // The catalogue is left after every run that started, interrupted or not, while the lock is
  // still held.
  LeaveCatalogue(run, uid, folder, counts.get(), report, err);
  if (report.end == ArchiveReport::End::kSuspicious) {
    err << "singrove: the listing of user " << uid << " looks wrong (" << report.totals.listed
        << " listed, " << run.Listing().worksCount << " works announced, far fewer than " << dir
        << " keeps): nothing is marked gone; if they were really removed, run again with "
           "--accept-listing\n";
  }
  return report;
}

int RunArchiveCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      bool errIsTerminal) {
  std::string error;
  ArchiveArguments parsed = Parse(arguments, &error);
  // Help goes to standard output and ends with status 0.
  if (parsed.help) {
    out << kHelp;
    return kExitDone;
  }
  if (!error.empty()) {
    err << "singrove: " << ValidUtf8(error) << "\n"
        << "Usage: singrove archive [--jobs N] [--no-tags] [--retag] [--json] [--limit-rate "
           "BYTES] [--verify] [--accept-listing] UID DIR\nTry 'singrove archive --help'.\n";
    return kExitUsage;
  }
  // Ctrl+C stops the run at its next step.
  const InterruptWatch interrupts;
  const ArchiveReport report = ArchiveWithFolderLock(
      std::move(parsed.options),
      {.out = &out, .err = err, .json = parsed.json, .errIsTerminal = errIsTerminal}, interrupts);
  switch (report.end) {
    case ArchiveReport::End::kComplete:
      return kExitDone;
    case ArchiveReport::End::kLocked:
      return kExitFolderInUse;
    case ArchiveReport::End::kInterrupted:
      return kExitInterrupted;
    default:
      // Every other end gives kExitFailed.
      return kExitFailed;
  }
}

}  // namespace singrove
