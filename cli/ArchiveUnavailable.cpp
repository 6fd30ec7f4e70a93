#include "cli/ArchiveCommand.h"

namespace singrove {

// A build without a transfer engine (neither libcurl nor WinHTTP) has no archive engine; it says
// so instead of pretending to archive.
int RunArchiveCommand(std::span<const std::string>, std::ostream&, std::ostream& err, bool) {
  err << "singrove: this build has no archive command yet\n";
  return 1;
}

ArchiveReport ArchiveWithFolderLock(archive::ArchiveOptions, const ArchivePrinting& printing,
                                    const InterruptWatch&) {
  ArchiveReport report;
  report.error = "this build has no archive engine";
  printing.err << "singrove: " << report.error << '\n';
  return report;
}

}  // namespace singrove
