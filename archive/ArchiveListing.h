#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Transfer.h"
#include "service/ListRecords.h"
#include "text/Text.h"

namespace singrove::archive {

// How the listing went.
struct ListingStatus {
  std::string profileTitle;  // UTF-8
  int worksCount = 0;        // announced by the profile page
  int pageCount = 0;         // list pages to read
  int pagesRead = 0;         // list pages read so far (well or not)
  bool finished = false;     // every list page was asked for
  // Why the listing is not whole (UTF-8: "list page 3 of 200 answered 503"); one line each.
  std::vector<std::string> problems;
};

// The listing of a user's recordings: the profile page, then the list pages one after another,
// each request made again after a transient failure as the retry policy says.
class ArchiveListing {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ArchiveListing(std::string uid);

  // The address of the page to ask for now, marked as asked; nothing while one is asked, before
  // a retry is due, or once every page was asked for.
  std::optional<Text> NextRequest(Clock::time_point now);
  // A list page that answered, still to be read for its records.
  struct ListPage {
    int number = 0;
    Bytes body;
  };

  // Takes the answer to the page last asked for, so that the next page can be asked for at once;
  // the list page to read, if it is one that answered. *changed tells whether Status() changed.
  std::optional<ListPage> Take(net::TransferResult result, bool* changed);
  // The records a list page lists.
  std::vector<ListRecord> Read(const ListPage& page);

  const ListingStatus& Status() const { return status_; }
  // True once every page was asked for and answered.
  bool Over() const { return status_.finished && !asking_; }
  // When the next page is due, while none is asked and one is still to come.
  std::optional<Clock::time_point> DueAt() const;

 private:
  void ReadProfile(const net::TransferResult& result);

  std::string uid_;
  ListingStatus status_;
  bool profileRead_ = false;
  int nextPage_ = 1;
  int retries_ = 0;
  bool asking_ = false;
  std::optional<Clock::time_point> dueAt_;
};

}  // namespace singrove::archive
