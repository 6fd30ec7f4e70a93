// Makes the folder that the page's browser test opens: tone audio under varied and hostile names,
// its index, two runs' counts and the catalogue. Usage: catalogue_page_fixture DIR
#include <cstdio>

#include "catalogue/Catalogue.h"
#include "catalogue/Counts.h"
#include "tests/catalogue/CatalogueFixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: catalogue_page_fixture DIR\n", stderr);
    return 2;
  }
  using namespace singrove;
  const std::vector<test::FixtureRecording> recordings = test::VariedRecordings();
  test::FixtureFolder made = test::MakeArchiveFolder(argv[1], recordings, "晚风歌手");
  catalogue::CatalogueInput& input = made.input;
  std::vector<catalogue::RecordingCounts> first;
  std::vector<catalogue::RecordingCounts> latest;
  for (const test::FixtureRecording& recording : recordings) {
    first.push_back({recording.shareId, recording.comments, recording.plays});
    latest.push_back({recording.shareId, recording.comments, recording.plays});
  }
  first[0].plays -= 20;  // the first recording gained 20 plays since it was first archived
  input.savedByRun = {"s1"};
  const bool written = catalogue::AppendCounts(input.folder, first, "2026-12-01T08:00:00Z") !=
                           catalogue::CountsAppend::kFailed &&
                       catalogue::AppendCounts(input.folder, latest, "2026-12-12T15:20:00Z") !=
                           catalogue::CountsAppend::kFailed &&
                       catalogue::WriteCatalogue(input).Succeeded();
  return written ? 0 : 1;
}
