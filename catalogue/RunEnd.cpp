#include "catalogue/RunEnd.h"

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
  input.entries = archive::ReadIndex(end.folder / archive::kIndexFileName).entries;
  input.archivedAt = now;
  result.files = WriteCatalogue(input);
  return result;
}

}  // namespace singrove::catalogue
