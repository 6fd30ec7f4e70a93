#include "cli/ArchiveCommand.h"

namespace singrove {

// A build without the archive engine (the Windows program, until its transfer engine has a
// WinHTTP backend) says so instead of pretending to archive.
int RunArchiveCommand(std::span<const std::string>, std::ostream&, std::ostream& err, bool) {
  err << "singrove: this build has no archive command yet\n";
  return 1;
}

}  // namespace singrove
