#include "catalogue/RunEnd.h"

#include <future>
#include <system_error>

#include "catalogue/Counts.h"
#include "service/SingerName.h"
#include "text/Gbk.h"

namespace singrove::catalogue {
namespace {

using archive::ArchiveItem;
using archive::ItemState;

std::string Singer(const RunEnd& end) {
  if (end.profileTitle.empty()) return "";
  return GbkToUtf8(SingerName(Gbk(end.profileTitle), end.uid));
}

// The index's entries and its extras: two readings of the same file, side by side when a thread
// can be had.
std::map<std::string, IndexExtras> ReadIndexBeside(const std::filesystem::path& folder,
                                                   std::vector<archive::IndexEntry>* entries) {
  const std::filesystem::path index = folder / archive::kIndexFileName;
  std::future<std::map<std::string, IndexExtras>> extras;
  try {
    extras = std::async(std::launch::async, [&index] { return ReadIndexExtras(index); });
  } catch (const std::system_error&) {
  }
  *entries = archive::ReadIndex(index).entries;
  return extras.valid() ? extras.get() : ReadIndexExtras(index);
}

}  // namespace

RunCatalogue LeaveCatalogue(const RunEnd& end) {
  RunCatalogue result;
  std::vector<RecordingCounts> counts;
  CatalogueInput input{.folder = end.folder, .uid = end.uid, .singer = Singer(end)};
  for (const ArchiveItem& item : end.items) {
    if (item.state == ItemState::kGone) continue;
    input.listing.push_back(item.shareId);
    counts.push_back({.shareId = item.shareId, .comments = item.comments, .plays = item.plays});
    if (item.state == ItemState::kSaved) input.savedByRun.push_back(item.shareId);
  }
  const std::string now = archive::UtcNow();
  if (end.listingWhole) {
    result.countsFailed = AppendCounts(end.folder, counts, now) == CountsAppend::kFailed;
  }
  const std::map<std::string, IndexExtras> extras = ReadIndexBeside(end.folder, &input.entries);
  input.archivedAt = now;
  result.files = WriteCatalogue(input, extras);
  return result;
}

}  // namespace singrove::catalogue
