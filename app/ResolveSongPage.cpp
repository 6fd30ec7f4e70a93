/*
 * Fetches the song page of the selected grid row, or else of 编辑框1, and keeps the page, its title
 * and its play address in gSongPage, gSongTitle and gPlayUrl for the save flow.
 */
#include "app/ResolveSongPage.h"

#include "app/FlowGuard.h"
#include "app/Globals.h"
#include "app/MainWindow.h"
#include "fetch/FetchPage.h"
#include "platform/toolkit/Toolkit.h"
#include "service/Pages.h"

namespace singrove {

void ResolveSongPage() {
  Toolkit& toolkit = *ActiveToolkit();
  const int row = toolkit.GridCurrentRow();
  // With no row selected, only the single-address flow (gSingleMode 1) goes on.
  if (row < 0 && gSingleMode != 1) return;
  // A selected row wins over 编辑框1, in the single-address flow as well.
  const Text address =
      row >= 0 ? toolkit.GridCellText(row, 1) : toolkit.ReadEditText(kSongAddressBox);
  gSongPage = FetchPage(address);
  gSongTitle = ReadSongTitle(gSongPage);
  gPlayUrl = ReadPlayUrl(gSongPage);
}

void OnGridLeftPress() {
  const FlowGuard flow;
  if (flow.Refused()) return;
  ResolveSongPage();
}

}  // namespace singrove
