/*
 * Gathers the run's reports under mutex_ on the worker's thread into pending_, which the window's
 * thread swaps out whole with TryTake. Items added since the last take stay in added and are
 * updated in place. Items added earlier go to changed, keyed by index. Each item keeps only its
 * latest state. A batch given back waits in spent_ until the next item report swaps it out and
 * frees it on the worker's thread.
 */
#include "app/ArchiveFeed.h"

#include <utility>

namespace singrove {

void ArchiveFeed::OnListing(const archive::ListingStatus& listing) {
  const std::lock_guard lock(mutex_);
  pending_.listing = listing;
}

void ArchiveFeed::OnItemAdded(std::size_t index, const archive::ArchiveItem& item) {
  std::optional<ArchiveChanges> spent;  // freed after the lock is let go
  const std::lock_guard lock(mutex_);
  spent.swap(spent_);
  // Only the first addition of a batch sets firstAdded; later ones are taken as following it in
  // index order.
  if (pending_.added.empty()) pending_.firstAdded = index;
  pending_.added.push_back(item);
}

void ArchiveFeed::OnItemChanged(std::size_t index, const archive::ArchiveItem& item) {
  Update(index, item);
}

void ArchiveFeed::OnItemEnded(std::size_t index, const archive::ArchiveItem& item) {
  Update(index, item);
}

void ArchiveFeed::OnFinished(const archive::ArchiveTotals& totals) {
  const std::lock_guard lock(mutex_);
  pending_.finished = totals;
}

void ArchiveFeed::OnStartFailed(std::string error) {
  const std::lock_guard lock(mutex_);
  pending_.startError = std::move(error);
}

void ArchiveFeed::OnCatalogueLeft(std::string failed) {
  const std::lock_guard lock(mutex_);
  pending_.catalogueFailed = std::move(failed);
}

void ArchiveFeed::Update(std::size_t index, const archive::ArchiveItem& item) {
  std::optional<ArchiveChanges> spent;  // freed after the lock is let go
  const std::lock_guard lock(mutex_);
  spent.swap(spent_);
  // For example, with firstAdded 10 and three added items, index 11 replaces added[1], while index
  // 9 or 13 goes to changed.
  if (!pending_.added.empty() && index >= pending_.firstAdded &&
      index - pending_.firstAdded < pending_.added.size()) {
    pending_.added[index - pending_.firstAdded] = item;
  } else {
    pending_.changed.insert_or_assign(index, item);
  }
}

std::optional<ArchiveChanges> ArchiveFeed::TryTake() {
  // try_to_lock keeps the window's thread from ever waiting on the worker.
  const std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  ArchiveChanges taken = std::move(pending_);
  pending_ = {};
  return taken;
}

void ArchiveFeed::GiveBack(ArchiveChanges spent) {
  const std::unique_lock lock(mutex_, std::try_to_lock);
  // When the feed is busy or spent_ is full, spent is destroyed here on return.
  if (lock.owns_lock() && !spent_) spent_ = std::move(spent);
}

}  // namespace singrove
