#include "cli/Commands.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Globals.h"
#include "app/ListUserSongs.h"
#include "app/MainWindow.h"
#include "app/ProgramStart.h"
#include "app/ResolveSongPage.h"
#include "app/SaveSongAudio.h"
#include "cli/CaptionLine.h"
#include "cli/TerminalText.h"
#include "platform/files/FileNames.h"
#include "platform/toolkit/headless/HeadlessToolkit.h"
#include "service/Addresses.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

// Starts the program on the headless window and does userActions in its message loop, as a user
// of the window would. A window shows a new caption when it next handles events, so the captions
// go to captionLine then, and the last ones when the actions are done.
void RunProgram(HeadlessToolkit& window, CaptionLine& captionLine,
                const std::function<void()>& userActions) {
  std::size_t shown = 0;
  const auto showCaptions = [&] {
    const std::vector<Text>& captions = window.Captions();
    for (; shown < captions.size(); ++shown) captionLine.Show(TerminalText(captions[shown]));
  };
  window.WhilePendingEvents(showCaptions);
  window.SetMessageLoop([&] {
    userActions();
    showCaptions();
  });
  ProgramStart(window);
  captionLine.End();
}

// A path as UTF-8 for messages.
std::string PathText(const std::filesystem::path& path) {
  return ValidUtf8(Utf8OfPath(path));
}

// A text of the program on one line: its line breaks become spaces.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// What list says of a page that did not come.
std::string PageFailureText(const ListingPageFailure& failure) {
  const std::string page = failure.pageNumber == 0
                               ? std::string("the profile page")
                               : "list page " + std::to_string(failure.pageNumber);
  const std::string why = failure.statusText.empty() ? std::string("no status came back")
                                                     : OneLine(TerminalText(failure.statusText));
  return "singrove: " + page + " '" + TerminalText(failure.address) +
         "' could not be fetched: " + why + "\n";
}

// The program text of an argument; false, with the reason on err, when the program cannot hold it.
bool ArgumentFor(std::string_view what, const std::string& argument, Text* text,
                 std::ostream& err) {
  if (ArgumentText(argument, text)) return true;
  err << "singrove: the " << what << " '" << ValidUtf8(argument)
      << "' holds a character that the program's code page (GBK) lacks, or is not UTF-8\n";
  return false;
}

// What resolve and save report when the song page gave no play address.
int NoPlayAddress(const std::string& address, std::ostream& err) {
  if (gSongPage.empty()) {
    err << "singrove: no song page came back from '" << ValidUtf8(address) << "'\n";
  } else {
    err << "singrove: the song page '" << ValidUtf8(address) << "' names no play address\n";
  }
  return kExitFailure;
}

// The four cells of a data row in UTF-8: title, song page address, comments, plays.
void PrintRow(HeadlessToolkit& window, int row, bool json, std::ostream& out) {
  std::string cells[4];
  for (int column = 0; column < 4; ++column) {
    cells[column] = TerminalText(window.GridCellText(row, column));
  }
  if (json) {
    out << "{\"title\":" << JsonString(cells[0]) << ",\"url\":" << JsonString(cells[1])
        << ",\"comments\":" << JsonString(cells[2]) << ",\"plays\":" << JsonString(cells[3])
        << "}\n";
  } else {
    out << cells[0] << '\t' << cells[1] << '\t' << cells[2] << '\t' << cells[3] << '\n';
  }
}

}  // namespace

int RunList(const Invocation& invocation, std::ostream& out, std::ostream& err,
            bool captionsInPlace) {
  if (!IsTypableUserId(invocation.target)) {
    err << "singrove: the UID '" << ValidUtf8(invocation.target)
        << "' holds a character other than the digits 0-9 and '-'\n";
    return kExitUsage;
  }
  const Text userId = invocation.target;
  HeadlessToolkit window;
  CaptionLine captionLine(err, captionsInPlace);
  bool pageFailed = false;
  ObserveListingPageFailures([&](const ListingPageFailure& failure) {
    pageFailed = true;
    captionLine.End();
    err << PageFailureText(failure);
    err.flush();
  });
  RunProgram(window, captionLine, [&] {
    window.SetEditText(kUserIdBox, userId);
    window.Click(kQueryButton);
  });
  ObserveListingPageFailures({});
  // The rows that did come are printed all the same.
  for (int row = 1; row < window.GridRowCount(); ++row) {
    PrintRow(window, row, invocation.json, out);
  }
  return pageFailed ? kExitFailure : kExitSuccess;
}

int RunResolve(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  Text address;
  if (!ArgumentFor("URL", invocation.target, &address, err)) return kExitUsage;
  HeadlessToolkit window;
  CaptionLine captionLine(err, false);
  RunProgram(window, captionLine, [&] {
    // The single-address flow with no grid row selected: the address typed into 编辑框1.
    window.SetEditText(kSongAddressBox, address);
    gSingleMode = 1;
    ResolveSongPage();
    gSingleMode = 0;
  });
  if (gPlayUrl.empty()) return NoPlayAddress(invocation.target, err);
  const std::string title = TerminalText(gSongTitle);
  const std::string playUrl = TerminalText(gPlayUrl);
  if (invocation.json) {
    out << "{\"title\":" << JsonString(title) << ",\"playUrl\":" << JsonString(playUrl) << "}\n";
  } else {
    out << title << '\n' << playUrl << '\n';
  }
  return kExitSuccess;
}

int RunSave(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  static const Text kSaved = Gbk("保存成功");
  Text address;
  if (!ArgumentFor("URL", invocation.target, &address, err)) return kExitUsage;
  HeadlessToolkit window;
  std::filesystem::path path;
  Text refusal;
  // The save dialog is answered with the file given, or else with the name it proposes, which
  // without a folder lies in the current one. A path the dialog refuses cancels the save.
  window.AnswerSaveDialog(
      [&](const SaveDialogRequest& request) -> std::optional<std::filesystem::path> {
        if (!request.refusal.empty()) {
          refusal = request.refusal;
          return std::nullopt;
        }
        // An argument is UTF-8 on every system (a narrow path would be read in the system's code
        // page on Windows).
        path = invocation.outputFile ? PathOfUtf8(*invocation.outputFile) : request.fileName;
        return path;
      });
  CaptionLine captionLine(err, false);
  RunProgram(window, captionLine, [&] {
    window.SetEditText(kSongAddressBox, address);
    window.Click(kResolveButton);
  });
  if (gPlayUrl.empty()) return NoPlayAddress(invocation.target, err);
  if (!refusal.empty()) {
    err << "singrove: cannot save to '" << PathText(path) << "': " << OneLine(TerminalText(refusal))
        << "\n";
    return kExitFailure;
  }
  const bool saved = !window.Messages().empty() && window.Messages().back() == kSaved;
  if (!window.Messages().empty()) out << TerminalText(window.Messages().back()) << '\n';
  if (saved) return kExitSuccess;
  // The window's message, then why, in plain words, on one line.
  const std::string why = LastSaveFailure();
  if (!window.Messages().empty() && !why.empty()) {
    err << TerminalText(window.Messages().back()) << ": " << why << '\n';
  } else {
    err << "singrove: the audio of '" << ValidUtf8(invocation.target)
        << "' could not be downloaded whole and written to '" << PathText(path) << "'\n";
  }
  return kExitFailure;
}

}  // namespace singrove
