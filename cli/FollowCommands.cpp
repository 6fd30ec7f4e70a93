/*
 * Runs the follow, unfollow and following commands over the follow list kept in the configuration
 * folder. Each command reads its words through ReadWords, which offers only the options that
 * command allows and gathers everything else as positional arguments; help is printed only when
 * the line has no error. Once the words pass their checks, the configuration folder is looked up
 * and either follow::Follow or follow::Unfollow changes the list, or ReadFollowList and LastSyncs
 * are joined to print one line per followed singer. ExitOf turns a change's status into the exit
 * code and prints its message on err.
 */
#include "cli/FollowCommands.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "cli/Arguments.h"
#include "cli/TerminalText.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "follow/SingerRun.h"
#include "platform/files/AppFolders.h"
#include "platform/files/FileNames.h"
#include "platform/files/MusicFolder.h"

namespace singrove {
namespace {

using follow::ChangeResult;
using nlohmann::json;

// These match the exit statuses the help texts below promise.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kFollowHelp =
    R"(Usage: singrove follow [--jobs N] [--no-tags|--tags] UID [DIR]

Follows the user UID: "singrove sync" keeps a copy of every recording of the user in DIR, as
"singrove archive" does. Of a user already followed, it changes what it names: the folder, the
downloads at once, the tags; what it leaves out stays as it was. The follow list is
follows.json in the configuration folder.

DIR is stored as an absolute path; by default <Music folder>/<UID>. A folder that another followed
user has (however it is spelled) is refused.

Options:
  --jobs N     at most N song pages and N downloads at once (1 to 8; default 3)
  --no-tags    keep every file exactly as the service sent it
  --tags       write each file's tags: title, singer, album, track number, song page (the default)
  -h, --help   show this help

Exit status: 0 done, 1 the list could not be written, 2 a wrong command line, a list that cannot
be read, or a folder that another followed user has.
A UID that begins with "-" follows "--": singrove follow -- -1
)";

constexpr const char* kUnfollowHelp = R"(Usage: singrove unfollow UID

Stops following the user UID; its folder and everything in it stay.

Exit status: 0 done, 1 the list could not be written, 2 a wrong command line, a list that cannot
be read, or a UID that is not followed.
)";

constexpr const char* kFollowingHelp = R"(Usage: singrove following [--json]

Prints one line per followed user, in the list's order, separated by tabs: the uid, the user's
name (as the last sync read it; the uid before any), the folder, the recordings saved in the
folder, and the last sync: when it ended ("never" before any), recordings new in it, recordings
that failed, and its status.

Options:
  --json       one JSON object per line instead: uid, name, dir, jobs, tags, recordings and
               lastSync (null, or an object with start, end, by, new, failed and status)
  -h, --help   show this help

Exit status: 0 done, 2 a wrong command line or a list that cannot be read.
)";

// The words of a command line: its options as given, its other arguments in order.
struct Words {
  // Non-option arguments in the order given: the UID, then an optional folder for follow.
  std::vector<std::string> positional;
  // Empty when --jobs is not given, so the change names no jobs and follow::Follow decides what a
  // singer gets.
  std::optional<int> jobs;
  // Three states: unset, true from --tags, false from --no-tags; each of the two options
  // overwrites it.
  std::optional<bool> tags;
  bool json = false;
  bool help = false;
};

// Accepts only a whole decimal number from 1 to follow::kMostJobs: "3x" fails because from_chars
// stops at 'x' before the text's end, "0" fails the lower bound, and "+3" fails because from_chars
// takes no sign.
std::optional<int> Jobs(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > follow::kMostJobs) {
    return std::nullopt;
  }
  return value;
}

// Reads the arguments of a command that takes the options in allowed; the reason in *error when
// they make no command.
Words ReadWords(std::span<const std::string> arguments, std::string_view command,
                const std::vector<std::string_view>& allowed, std::string* error) {
  Words words;
  // Every option any of the three commands knows; only those named in allowed reach WalkOptions,
  // so a command sees only its own options.
  const CommandOption every[] = {
      {.name = "--jobs",
       .take = [&words](const std::string& value) -> std::string {
         // A bad value leaves jobs empty and returns the message that WalkOptions reports as the
         // error; an empty string means the value was accepted.
         words.jobs = Jobs(value);
         return words.jobs ? "" : "--jobs takes a number from 1 to 8, not '" + value + "'";
       }},
      {.name = "--tags", .set = [&words] { words.tags = true; }},
      {.name = "--no-tags", .set = [&words] { words.tags = false; }},
      Flag("--json", &words.json),
  };
  std::vector<CommandOption> known;
  for (const CommandOption& option : every) {
    if (std::find(allowed.begin(), allowed.end(), option.name) != allowed.end()) {
      known.push_back(option);
    }
  }
  *error = WalkOptions(arguments, command, known, &words.help, [&](const std::string& argument) {
    words.positional.push_back(argument);
    return std::string();
  });
  return words;
}

// Prints the error with a pointer to the command's help and gives exit code 2.
int Usage(std::ostream& err, const std::string& error, std::string_view command) {
  err << "singrove: " << ValidUtf8(error) << "\nTry 'singrove " << command << " --help'.\n";
  return kExitUsage;
}

// The configuration folder, or a message on err when the system names none.
std::optional<std::filesystem::path> Configuration(std::ostream& err) {
  std::filesystem::path folder = ConfigurationFolder();
  // An empty path is how ConfigurationFolder reports that the system names no folder.
  if (folder.empty()) {
    err << "singrove: no configuration folder (set HOME or XDG_CONFIG_HOME)\n";
    return std::nullopt;
  }
  return folder;
}

// kDone gives 0 with no message; kFailed gives 1; any other status gives 2, which the header ties
// to an unreadable list, a folder another followed singer uses, or a UID that is not followed.
int ExitOf(const ChangeResult& result, std::ostream& err) {
  if (result.status == ChangeResult::Status::kDone) return kExitDone;
  err << "singrove: " << ValidUtf8(result.message) << '\n';
  return result.status == ChangeResult::Status::kFailed ? kExitFailed : kExitUsage;
}

// The size of a list member of a singer's sync object, or the number it holds.
std::size_t CountOf(const json& singer, const char* key) {
  const auto value = singer.find(key);
  if (value == singer.end()) return 0;
  if (value->is_array()) return value->size();
  return value->is_number_unsigned() ? value->get<std::size_t>() : 0;
}

// Returns fallback when the key is missing or holds something other than a string.
std::string TextOf(const json& object, const char* key, std::string fallback = {}) {
  const auto value = object.find(key);
  return value != object.end() && value->is_string() ? value->get<std::string>() : fallback;
}

}  // namespace

int RunFollowCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  std::string error;
  const Words words = ReadWords(arguments, "follow", {"--jobs", "--tags", "--no-tags"}, &error);
  // Help wins only when the line parsed cleanly, so "follow --help --bogus" is still reported as a
  // usage error.
  if (words.help && error.empty()) {
    out << kFollowHelp;
    return kExitDone;
  }
  // The checks run in order and only the first failure is kept, so the UID is checked only after
  // the argument count is known to be right.
  if (error.empty() && words.positional.empty()) error = "missing UID";
  if (error.empty() && words.positional.size() > 2) {
    error = "unexpected argument '" + words.positional[2] + "'";
  }
  if (error.empty() && !follow::IsUid(words.positional[0])) {
    error = "a UID holds only digits and '-', not '" + words.positional[0] + "'";
  }
  if (!error.empty()) return Usage(err, error, "follow");
  // A missing configuration folder gives exit code 1, not 2, although the command line itself was
  // fine.
  const std::optional<std::filesystem::path> configuration = Configuration(err);
  if (!configuration) return kExitFailed;
  // defaultDir is always filled in; the header says it is used only for a singer not yet followed.
  follow::FollowChange change{.uid = words.positional[0],
                              .jobs = words.jobs,
                              .tags = words.tags,
                              .defaultDir = DefaultArchiveFolder(words.positional[0])};
  // dir is set only when a DIR was given, so a followed singer without one keeps its folder.
  if (words.positional.size() > 1) change.dir = PathOfUtf8(words.positional[1]);
  const ChangeResult result = follow::Follow(*configuration, change);
  // "following" for a singer that was just added, "changed" for one already followed; the folder
  // printed is the one stored in the list.
  if (result.status == ChangeResult::Status::kDone) {
    out << (result.added ? "following " : "changed ") << result.singer.uid << " in "
        << ValidUtf8(Utf8OfPath(result.singer.dir)) << " (" << result.singer.jobs << " at once, "
        << (result.singer.tags ? "tags" : "no tags") << ")\n";
  }
  return ExitOf(result, err);
}

int RunUnfollowCommand(std::span<const std::string> arguments, std::ostream& out,
                       std::ostream& err) {
  std::string error;
  // unfollow allows no options, so only --help and the UID are accepted.
  const Words words = ReadWords(arguments, "unfollow", {}, &error);
  if (words.help && error.empty()) {
    out << kUnfollowHelp;
    return kExitDone;
  }
  if (error.empty() && words.positional.size() != 1) {
    // With more than one argument, positional[1] is the first extra one.
    error = words.positional.empty() ? "missing UID"
                                     : "unexpected argument '" + words.positional[1] + "'";
  }
  if (!error.empty()) return Usage(err, error, "unfollow");
  const std::optional<std::filesystem::path> configuration = Configuration(err);
  if (!configuration) return kExitFailed;
  const ChangeResult result = follow::Unfollow(*configuration, words.positional[0]);
  if (result.status == ChangeResult::Status::kDone) {
    out << "unfollowed " << result.singer.uid << " (its folder "
        << ValidUtf8(Utf8OfPath(result.singer.dir)) << " stays)\n";
  }
  return ExitOf(result, err);
}

int RunFollowingCommand(std::span<const std::string> arguments, std::ostream& out,
                        std::ostream& err) {
  std::string error;
  const Words words = ReadWords(arguments, "following", {"--json"}, &error);
  if (words.help && error.empty()) {
    out << kFollowingHelp;
    return kExitDone;
  }
  if (error.empty() && !words.positional.empty()) {
    error = "unexpected argument '" + words.positional[0] + "'";
  }
  if (!error.empty()) return Usage(err, error, "following");
  const std::optional<std::filesystem::path> configuration = Configuration(err);
  if (!configuration) return kExitFailed;
  const follow::ListReading reading = follow::ReadFollowList(*configuration);
  // An unreadable list gives exit code 2, as the help states, unlike a missing configuration
  // folder.
  if (!reading.ok) {
    err << "singrove: " << ValidUtf8(reading.problem) << '\n';
    return kExitUsage;
  }
  // With no state folder the map stays empty and every singer is shown as never synced.
  const std::filesystem::path state = StateFolder();
  const auto lastSyncs =
      state.empty() ? std::map<std::string, follow::LastSync>() : follow::LastSyncs(state);
  for (const follow::FollowedSinger& singer : reading.list.singers) {
    const auto last = lastSyncs.find(singer.uid);
    // An empty object lets TextOf and CountOf fall back to their defaults when a singer has never
    // been synced.
    const json none = json::object();
    const json& synced = last == lastSyncs.end() ? none : last->second.singer;
    // The name comes from the last sync's record; before any sync the uid stands in its place.
    const std::string name = TextOf(synced, "name", singer.uid);
    const std::string dir = Utf8OfPath(singer.dir);
    // The recordings are counted from the singer's folder on every call, not read from the list.
    const std::size_t recordings = follow::SavedRecordings(singer.dir);
    if (words.json) {
      json line = {{"uid", singer.uid},   {"name", name},        {"dir", dir},
                   {"jobs", singer.jobs}, {"tags", singer.tags}, {"recordings", recordings},
                   {"lastSync", nullptr}};
      if (last != lastSyncs.end()) {
        line["lastSync"] = {{"start", last->second.start},
                            {"end", last->second.end},
                            {"by", last->second.by},
                            {"new", CountOf(synced, "new")},
                            {"failed", CountOf(synced, "failed")},
                            {"status", TextOf(synced, "status")}};
      }
      // dump(-1) keeps each object on one line; the replace handler writes U+FFFD for invalid
      // UTF-8 in a name or path instead of throwing.
      out << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
      continue;
    }
    out << singer.uid << '\t' << ValidUtf8(name) << '\t' << ValidUtf8(dir) << '\t' << recordings
        << '\t';
    if (last == lastSyncs.end()) {
      // A singer never synced prints "never", 0 new, 0 failed and "-" as its status.
      out << "never\t0\t0\t-\n";
    } else {
      out << ValidUtf8(last->second.end) << '\t' << CountOf(synced, "new") << '\t'
          << CountOf(synced, "failed") << '\t' << ValidUtf8(TextOf(synced, "status")) << '\n';
    }
  }
  return kExitDone;
}

}  // namespace singrove
