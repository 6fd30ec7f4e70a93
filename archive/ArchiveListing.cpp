/*
 * Lists a user's recordings through a request-and-answer cycle that the caller polls. NextRequest
 * hands out one address at a time, the profile page first and then list pages 1 to pageCount. Take
 * consumes each answer, and Read turns a list page that answered into records. asking_ keeps a
 * second request from going out before Take, and dueAt_ holds when a retry, or a request again
 * after a pause, may be made. A failure the retry policy gives up on becomes a line in
 * status_.problems, and the listing moves on to the next page.
 */
#include "archive/ArchiveListing.h"

#include "archive/RetryPolicy.h"
#include "service/Addresses.h"
#include "service/Markers.h"
#include "service/Pages.h"
#include "text/Gbk.h"
#include "text/Primitives.h"

namespace singrove::archive {

ArchiveListing::ArchiveListing(std::string uid) : uid_(std::move(uid)) {}

std::optional<Text> ArchiveListing::NextRequest(Clock::time_point now) {
  // With no dueAt_ set, the page may be asked for at once.
  if (status_.finished || asking_ || (dueAt_ && *dueAt_ > now)) return std::nullopt;
  asking_ = true;
  dueAt_.reset();
  const Text uid = Gbk(uid_);
  return profileRead_ ? ListPageAddress(nextPage_, uid) : ProfilePageAddress(uid);
}

std::optional<ArchiveListing::Clock::time_point> ArchiveListing::DueAt() const {
  if (asking_ || status_.finished) return std::nullopt;
  return dueAt_;
}

std::optional<ArchiveListing::ListPage> ArchiveListing::Take(net::TransferResult result,
                                                             bool* changed) {
  *changed = false;
  asking_ = false;
  if (result.outcome == net::TransferOutcome::kCancelled) {
    dueAt_ = Clock::now();  // paused: asked again on resume
    return std::nullopt;
  }
  const bool ok = result.Done() && result.Status() >= 200 && result.Status() <= 299;
  if (!ok) {
    // The attempt is counted from 1; no delay means the policy gives up, and the page is then
    // treated below as answered but failed.
    if (const auto delay = RetryDelay(result, retries_ + 1)) {
      ++retries_;
      dueAt_ = Clock::now() + *delay;
      return std::nullopt;
    }
  }
  // Reached on success or after the last retry, so the next page starts with a fresh count.
  retries_ = 0;
  *changed = true;
  if (!profileRead_) {
    profileRead_ = true;
    if (ok) {
      ReadProfile(result);
    } else {
      status_.problems.push_back(FailureReason(result, "the profile page"));
    }
    // A failed profile page, or a works count that gives zero list pages, ends the listing without
    // asking for any list page.
    status_.finished = !ok || status_.pageCount == 0;
    return std::nullopt;
  }
  ++status_.pagesRead;
  const int number = nextPage_++;
  // With pageCount 3, taking page 3 moves nextPage_ to 4 and sets finished.
  status_.finished = nextPage_ > status_.pageCount;
  if (!ok) {
    status_.problems.push_back(FailureReason(
        result,
        "list page " + std::to_string(number) + " of " + std::to_string(status_.pageCount)));
    return std::nullopt;
  }
  return ListPage{.number = number, .body = std::move(result.body)};
}

std::vector<ListRecord> ArchiveListing::Read(const ListPage& page) {
  std::vector<ListRecord> records = ReadListRecords(PageWithoutBreaks(PageTextOf(page.body)));
  if (records.empty()) {
    status_.problems.push_back("list page " + std::to_string(page.number) + " of " +
                               std::to_string(status_.pageCount) + " lists no recordings");
  }
  return records;
}

void ArchiveListing::ReadProfile(const net::TransferResult& result) {
  const Text page = PageWithoutBreaks(PageTextOf(result.body));
  status_.profileTitle = GbkToUtf8(ReadProfileTitle(page));
  const bool worksAnnounced = LocateText(page, WorksCountMarkers().left) > 0;
  status_.worksCount = ReadWorksCount(page);
  status_.pageCount = ListPageCount(status_.worksCount);
  // Any problem line keeps MarkGone from marking unlisted recordings as gone.
  if (!worksAnnounced) {
    status_.problems.push_back("the profile page of user " + uid_ +
                               " announces no number of works");
  }
}

}  // namespace singrove::archive
