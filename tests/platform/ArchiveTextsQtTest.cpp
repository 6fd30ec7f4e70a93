// The Qt window's table and a toolkit that draws the texts itself say the same.
#include <gtest/gtest.h>

#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/qt/ArchiveTableModel.h"

namespace singrove {
namespace {

// Every text that both produce must match character for character.
TEST(ArchiveTextsMatchQt, SizesAndStatusesAreWordForWordTheQtTables) {
  // The sizes sit on each side of the 1024 steps (1023/1024, 1048575/1048576, just under 1 GiB),
  // and reach up to 2^50.
  for (std::uint64_t bytes : {0ULL, 1ULL, 1023ULL, 1024ULL, 1536ULL, 1048575ULL, 1048576ULL,
                              268435456ULL, 1073741823ULL, 5000000000ULL, 1ULL << 50}) {
    EXPECT_EQ(ArchiveSizeText(bytes), ArchiveTableModel::SizeText(bytes).toStdString()) << bytes;
  }
  // Loops over every status value from 0 to kGone.
  for (int status = 0; status <= static_cast<int>(ArchiveRowStatus::kGone); ++status) {
    // Unknown, zero and known sizes, since the status text can depend on whether a size is known.
    for (const std::optional<std::uint64_t> size :
         {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{0},
          std::optional<std::uint64_t>{3000}}) {
      const ArchiveRow row{.title = "歌",
                           .size = size,
                           .status = static_cast<ArchiveRowStatus>(status),
                           .received = 1234,
                           .reason = "the connection was refused"};
      EXPECT_EQ(ArchiveStatusText(row), ArchiveTableModel::StatusText(row).toStdString()) << status;
    }
  }
}

}  // namespace
}  // namespace singrove
