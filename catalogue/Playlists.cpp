/*
 * Names the singer's playlist file and writes M3U text from the page data, either for every
 * recording whose file is in the folder or for a set of share ids.
 */
#include "catalogue/Playlists.h"

#include "archive/FolderNames.h"
#include "catalogue/Catalogue.h"
#include "platform/codepage/Utf8Text.h"
#include "platform/files/FileNames.h"

namespace singrove::catalogue {
namespace {

// A line of the playlist holds no line end: any in a title becomes a space.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    // A line end inside a text would split the #EXTINF line and leave the rest to be read as a
    // path.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

std::filesystem::path SingerPlaylistName(std::string_view singer, std::string_view uid) {
  const std::string uidStem = archive::FileStem(uid, "playlist");
  std::string stem = singer.empty() ? uidStem : archive::FileStem(ConvertUtf8ToGbk(singer), uid);
  std::filesystem::path name = FittingFileName(stem, ".m3u8");
  // When the singer's name yields the latest playlist's own name, the uid stem is used instead, so
  // the two files stay apart.
  if (Utf8OfPath(name) == kLatestPlaylistName) name = FittingFileName(uidStem, ".m3u8");
  return name;
}

std::string PlaylistText(const PageData& data, const std::set<std::string>* only) {
  std::string text = "#EXTM3U\n";
  text += kPlaylistMark;
  text += "\n";
  for (const PageRecording& recording : data.recordings) {
    if (!recording.fileHere || (only && !only->contains(recording.shareId))) continue;
    text += "#EXTINF:" + std::to_string(recording.playingSeconds.value_or(-1)) + "," +
            OneLine(data.singer) + " - " + OneLine(recording.title) + "\n";
    // A line that begins with '#' is read as a comment or directive, so such a file name is
    // written as "./#...".
    if (recording.file.starts_with('#')) text += "./";
    text += recording.file + "\n";
  }
  return text;
}

}  // namespace singrove::catalogue
