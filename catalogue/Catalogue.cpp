#include "catalogue/Catalogue.h"

#include <fstream>
#include <set>
#include <system_error>

#include "catalogue/Counts.h"
#include "catalogue/PageData.h"
#include "catalogue/PageTemplate.h"
#include "catalogue/Playlists.h"
#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"
#include "platform/files/ReplacementFile.h"

namespace singrove::catalogue {
namespace {

// How far into a file its mark is looked for: ours stands in its first lines.
constexpr std::size_t kMarkReach = 4096;

// True when no file is at path or the file there carries the mark: we may write it.
bool OursOrFree(const std::filesystem::path& path, std::string_view mark) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (status.type() != std::filesystem::file_type::regular) return false;
  std::ifstream stream(SystemPath(path), std::ios::binary);
  std::string start(kMarkReach, '\0');
  stream.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(stream.gcount()));
  return start.find(mark) != std::string::npos;
}

// True when the file at path holds exactly bytes.
bool Holds(const std::filesystem::path& path, std::string_view bytes) {
  std::ifstream stream(SystemPath(path), std::ios::binary);
  std::string held(bytes.size() + 1, '\0');  // a byte more: a longer file differs
  stream.read(held.data(), static_cast<std::streamsize>(held.size()));
  held.resize(static_cast<std::size_t>(stream.gcount()));
  return held == bytes;
}

bool WriteReplacing(const std::filesystem::path& path, std::string_view bytes) {
  ReplacementFile file;
  return file.Open(path) &&
         file.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
         file.Commit();
}

// Writes one file of the catalogue unless a file of that name is not ours (or, when asked, already
// holds its bytes); notes what happened.
void WriteOne(const CatalogueInput& input, const std::filesystem::path& name,
              std::string_view bytes, std::string_view mark, CatalogueResult& result) {
  const std::filesystem::path path = input.folder / name;
  const std::string shownName = Utf8OfPath(name);
  if (!OursOrFree(path, mark)) {
    result.foreign.push_back(shownName);
  } else if (input.keepUnchanged && Holds(path, bytes)) {
    return;  // left as it is
  } else if (WriteReplacing(path, bytes)) {
    result.written.push_back(shownName);
  } else {
    result.failed.push_back(shownName);
  }
}

}  // namespace

CatalogueResult WriteCatalogue(const CatalogueInput& input) {
  const CountsBySong read =
      input.counts ? CountsBySong() : ReadCounts(input.folder / kCountsFileName);
  const PageData data = GatherPageData(input, input.counts ? *input.counts : read);
  CatalogueResult result;
  WriteOne(input, PathOfUtf8(kPageFileName), PageHtml(PageDataJson(data)), kPageMark, result);
  WriteOne(input, SingerPlaylistName(input.singer, input.uid), PlaylistText(data), kPlaylistMark,
           result);
  if (!input.savedByRun.empty()) {
    const std::set<std::string> saved(input.savedByRun.begin(), input.savedByRun.end());
    WriteOne(input, PathOfUtf8(kLatestPlaylistName), PlaylistText(data, &saved), kPlaylistMark,
             result);
  }
  return result;
}

}  // namespace singrove::catalogue
