#include "app/ListUserSongs.h"

#include <cctype>
#include <utility>

#include "app/FlowGuard.h"
#include "app/Globals.h"
#include "app/MainWindow.h"
#include "fetch/FetchPage.h"
#include "platform/events/EventHook.h"
#include "platform/toolkit/Toolkit.h"
#include "service/Addresses.h"
#include "service/Markers.h"
#include "service/Pages.h"
#include "text/Gbk.h"
#include "text/Markers.h"
#include "text/Primitives.h"

namespace singrove {
namespace {

constexpr int kPauseMilliseconds = 500;

std::function<void(const ListingPageFailure&)>& PageFailureObserver() {
  static std::function<void(const ListingPageFailure&)> observer;
  return observer;
}

// True for a status text that begins with a status from 200 to 299.
bool IsSuccessStatus(std::string_view statusText) {
  if (statusText.size() < 3 || (statusText.size() > 3 && statusText[3] != ' ')) return false;
  return statusText[0] == '2' && std::isdigit(static_cast<unsigned char>(statusText[1])) &&
         std::isdigit(static_cast<unsigned char>(statusText[2]));
}

// The page at address, as the listing reads it; a page that did not come whole is told to the
// observer.
Text FetchListingPage(const Text& address, int pageNumber) {
  Text statusText;
  Text page = FetchPage(address, {.statusText = &statusText});
  if (!IsSuccessStatus(statusText) && PageFailureObserver()) {
    PageFailureObserver()({.pageNumber = pageNumber, .address = address, .statusText = statusText});
  }
  return page;
}

// The number of list pages for the announced works count: the smallest whole number not below
// count / 15, reached through 32-bit floats as the globals hold it.
void CountPages() {
  gPageQuotient = static_cast<float>(static_cast<double>(gWorksCount) / kItemsPerListPage);
  const int whole = FloorInteger(static_cast<double>(gPageQuotient));
  gPageCount = static_cast<float>(whole) == gPageQuotient ? static_cast<float>(whole)
                                                          : static_cast<float>(whole + 1);
}

// Fills the four arrays from gListPage, one pass over the page each; each extraction empties its
// array first.
void ExtractListItems() {
  const auto extract = [](const MarkerPair& markers, TextArray& items,
                          const ExtractAllBetweenOptions& options = {}) {
    ExtractAllBetween(gListPage, markers.left, markers.right, items, options);
  };
  extract(kListTitleMarkers, gTitles);
  const Text songPagePrefix = SongPagePrefix();
  extract(kListShareIdMarkers, gShareUrls, {.prefix = songPagePrefix});
  extract(kListCommentsMarkers, gCommentCounts);
  extract(kListPlaysMarkers, gPlayCounts);
}

// Appends one grid row per title of the current list page, counting the rows in the caption.
void AddRowsOfPage(Toolkit& toolkit) {
  static const Text kProgress = Gbk("载入中：");
  const int items = static_cast<int>(gTitles.size());
  for (gRowIndex = 1; gRowIndex <= items; ++gRowIndex) {
    toolkit.GridAddRow();
    const int row = toolkit.GridRowCount() - 1;
    toolkit.SetCaption(kProgress + FormatAsText(row) + "/" + FormatAsText(gWorksCount));
    // An array shorter than the titles gives empty cells.
    toolkit.GridSetCellText(row, 0, ItemOf(gTitles, gRowIndex));
    toolkit.GridSetCellText(row, 1, ItemOf(gShareUrls, gRowIndex));
    toolkit.GridSetCellText(row, 2, ItemOf(gCommentCounts, gRowIndex));
    toolkit.GridSetCellText(row, 3, ItemOf(gPlayCounts, gRowIndex));
  }
}

}  // namespace

void ListUserSongs() {
  const FlowGuard flow;
  if (flow.Refused()) return;
  static const Text kLoading = Gbk("正在载入歌曲目录，请等待...");
  static const Text kDone = Gbk("载入完成，共载入歌曲 ");
  static const Text kSongs = Gbk(" 首");
  Toolkit& toolkit = *ActiveToolkit();

  toolkit.GridSetRowCount(1);
  const Text userId = toolkit.ReadEditText(kUserIdBox);
  gProfilePage = PageWithoutBreaks(FetchListingPage(ProfilePageAddress(userId), 0));
  gProfileTitle = ReadProfileTitle(gProfilePage);
  gWorksCount = ReadWorksCount(gProfilePage);
  CountPages();
  toolkit.SetCaption(kLoading);
  toolkit.DelayWithEvents(kPauseMilliseconds);

  const int pages = static_cast<int>(gPageCount);
  for (gPageIndex = 1; gPageIndex <= pages; ++gPageIndex) {
    if (StopRequested()) return;
    // The user id is read again for each page.
    const Text listAddress = ListPageAddress(gPageIndex, toolkit.ReadEditText(kUserIdBox));
    gListPage = PageWithoutBreaks(FetchListingPage(listAddress, gPageIndex));
    ExtractListItems();
    AddRowsOfPage(toolkit);
  }

  if (StopRequested()) return;
  toolkit.DelayWithEvents(kPauseMilliseconds);
  toolkit.SetCaption(kDone + FormatAsText(gWorksCount) + kSongs);
  toolkit.DelayWithEvents(kPauseMilliseconds);
  toolkit.SetCaption(gProfileTitle);
}

void ObserveListingPageFailures(std::function<void(const ListingPageFailure&)> observer) {
  PageFailureObserver() = std::move(observer);
}

}  // namespace singrove
