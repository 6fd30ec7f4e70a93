/*
 * Turns the end of an archive run into the catalogue's input. Listed items give the listing, the
 * counts to append and the files seen; the counts are appended only after a whole listing; then
 * WriteCatalogue writes the page and playlists.
 */
#include "catalogue/RunEnd.h"

#include <algorithm>

#include "catalogue/Counts.h"
#include "service/SingerName.h"

namespace singrove::catalogue {
namespace {

using archive::ArchiveItem;
using archive::ItemState;

std::string Singer(const RunEnd& end) {
  if (end.profileTitle.empty()) return "";
  return SingerNameUtf8(end.profileTitle, end.uid);
}

// When the folder last changed: the latest time of its index's lines, or countsAt when later.
std::string LastChange(std::span<const archive::IndexEntry> entries, std::string countsAt) {
  std::string latest = std::move(countsAt);
  // The times are compared as strings, so this relies on every one sharing one sortable form. With
  // countsAt "", only the index lines count.
  for (const archive::IndexEntry& entry : entries) latest = std::max(latest, entry.at);
  return latest;
}

}  // namespace

RunCatalogue LeaveCatalogue(const RunEnd& end) {
  RunCatalogue result;
  std::vector<RecordingCounts> counts;
  CatalogueInput input{.folder = end.folder, .uid = end.uid, .singer = Singer(end)};
  for (const ArchiveItem& item : end.items) {
    // Gone items are no longer listed, so they get no counts and no place in the listing.
    if (item.state == ItemState::kGone) continue;
    input.listing.push_back(item.shareId);
    counts.push_back({.shareId = item.shareId, .comments = item.comments, .plays = item.plays});
    if (item.state == ItemState::kSaved) input.savedByRun.push_back(item.shareId);
    if ((item.state == ItemState::kSaved || item.state == ItemState::kPresent) &&
        !item.file.empty()) {
      input.filesSeen.emplace(item.file, item.bytes);
    }
  }
  const std::string now = archive::UtcNow();
  CountsBySong countsRead;
  if (!end.counts) countsRead = ReadCounts(end.folder / kCountsFileName);
  // known refers to the run's counts when given, otherwise to those read here. Moving from it
  // below takes the run's copy, as the header allows.
  CountsBySong& known = end.counts ? *end.counts : countsRead;
  CountsAppend appended = CountsAppend::kNothingChanged;
  if (end.listingWhole) {
    appended = AppendCounts(end.folder, counts, now, known);
    result.countsFailed = appended == CountsAppend::kFailed;
  }
  // After a failed append the file may hold part of the line: it is read again.
  if (!result.countsFailed) input.counts = std::move(known);
  std::vector<archive::IndexEntry> read;  // when the run does not know them
  if (!end.entries) read = archive::ReadIndex(end.folder / archive::kIndexFileName).entries;
  input.entries = end.entries ? *end.entries : read;
  // now counts only when a counts line was really appended, so a run that changed nothing keeps
  // the earlier time.
  input.archivedAt = LastChange(input.entries, appended == CountsAppend::kAppended ? now : "");
  input.keepUnchanged = true;
  result.files = WriteCatalogue(input);
  return result;
}

}  // namespace singrove::catalogue
