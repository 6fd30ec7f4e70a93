/*
 * Holds the program's help texts as raw string literals and hands them out. HelpText picks the
 * text of one command or, for no command, the tool's general help followed by a line with the
 * service address. ShortUsage gives a fixed synopsis of every command line, and VersionText a
 * single version line. None of them reads state, so each call builds the same text again.
 */
#include "cli/Usage.h"

#include "app/Service.h"

namespace singrove {
namespace {

// Printed exactly as written, line breaks included; it ends with a newline, so the "\n" that
// HelpText puts before the service line leaves one blank line between them.
constexpr const char* kToolHelp = R"(Usage: singrove COMMAND [OPTIONS] ARGUMENT

Lists a Singrove user's recordings and saves a recording's audio, as the Singrove window does,
on machines with or without a desktop. Everything it prints is UTF-8.

Commands:
  list UID             list the user's recordings: title, song page address, comments, plays
  resolve URL          print the title and the play address of a song page
  save URL [-o FILE]   save the audio of a song page
  archive UID DIR      keep a copy of every recording of the user in DIR (see archive --help)
  follow UID [DIR]     follow the user: add it to the follow list, or change its settings
  unfollow UID         stop following the user
  following            list the followed users and their last sync
  sync [UID...]        archive every followed user (or those named) into its folder
  schedule daily HH:MM | every N | off
                       run the sync of the followed users on a schedule (see schedule --help)

Options:
  -h, --help           show this help; after a command, the command's help
  --version            show the version

Exit status: 0 done, 1 a page that could not be fetched, no play address, a failed save or
output that could not be written, 2 a wrong command line.
)";

// Each command's help ends with a newline of its own and gets nothing appended, unlike the tool's
// help.
constexpr const char* kListHelp = R"(Usage: singrove list [--json] UID

Lists every recording of the user UID as the window's "查询" does. Standard output gets one line
per recording: its title, song page address, comment count and play count, exactly as the
service's pages give them, separated by tabs. Standard error gets the window's captions as they
are set: the progress, the total, then the profile page's title (on a terminal, one status line
rewritten in place). UID holds only the digits 0-9 and "-". Exits with 1, after the rows it did
read, when the profile page or a list page could not be fetched; standard error says which.

Options:
  --json       one JSON object per line instead, with the string members title, url,
               comments and plays
  -h, --help   show this help

A UID that begins with "-" follows "--": singrove list -- -1
)";

constexpr const char* kResolveHelp = R"(Usage: singrove resolve [--json] URL

Reads the title and the play address of the song page URL, as the window does before it saves.
Prints the title, then the play address, on two lines. Exits with 1 when the page names no play
address.

Options:
  --json       one JSON object instead, with the string members title and playUrl
  -h, --help   show this help
)";

constexpr const char* kSaveHelp = R"(Usage: singrove save [-o FILE] URL

Saves the audio of the song page URL as the window's "解析并下载" does and prints the window's
message, "保存成功" or "保存失败". Exits with 1 when the page names no play address, FILE's folder
does not exist or its name is too long (before any audio is asked for), or the save failed. An
existing file is replaced, but only by a complete download.

Options:
  -o, --output FILE   the file to write, its name exactly as given; by default the title
                      followed by ".m4a" in the current folder, with "/", "\" and control
                      characters turned into "_", shortened to fit the file system
  -h, --help          show this help
)";

}  // namespace

std::string HelpText(Command command) {
  switch (command) {
    case Command::kList:
      return kListHelp;
    case Command::kResolve:
      return kResolveHelp;
    case Command::kSave:
      return kSaveHelp;
    // Any command without a case of its own, kNone included, leaves the switch and gets the
    // general help.
    case Command::kNone:
      break;
  }
  // The service line is built at each call from ServiceAddress for the path "/", so the help names
  // whatever address that call gives.
  return std::string(kToolHelp) +
         "\nThe service (fixed when the program is built): " + ServiceAddress("/") + "\n";
}

// Every line after the first is indented by seven spaces, the length of "Usage: ", so each
// "singrove" lines up under the first; the text ends with a newline.
std::string ShortUsage() {
  return "Usage: singrove list [--json] UID\n"
         "       singrove resolve [--json] URL\n"
         "       singrove save [-o FILE] URL\n"
         "       singrove archive [OPTIONS] UID DIR\n"
         "       singrove follow [--jobs N] [--no-tags|--tags] UID [DIR]\n"
         "       singrove unfollow UID\n"
         "       singrove following [--json]\n"
         "       singrove sync [--json] [--scheduled] [--accept-listing] [UID...]\n"
         "       singrove schedule [daily HH:MM | every N | off]\n"
         "       singrove --help | --version\n";
}

std::string VersionText() {
  // SINGROVE_VERSION has to be a string defined when this file is compiled; the result is
  // "singrove ", that version and a newline.
  return std::string("singrove ") + SINGROVE_VERSION + "\n";
}

}  // namespace singrove
