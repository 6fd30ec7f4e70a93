#pragma once

#include <set>
#include <string>
#include <string_view>

namespace singrove::archive {

// The extension of every archived recording, and of a download in progress after it.
inline constexpr std::string_view kAudioExtension = ".m4a";
inline constexpr std::string_view kPartialExtension = ".part";

// The stem of a recording's file name, UTF-8: its title (GBK) trimmed of spaces, with the bytes
// that the single save makes safe ("/", "\", control characters) turned into "_", and without
// leading dots, so that the file lies directly in the folder and is not hidden. The share id made
// safe the same way when the title leaves nothing; "recording" when that leaves nothing too.
std::string FileStem(std::string_view title, std::string_view shareId);

// The file names given in one folder, compared without regard to letter case (a folder on a
// case-blind file system holds one of "A.m4a" and "a.m4a").
class FolderNames {
 public:
  // Notes a name as taken.
  void Take(std::string_view name);
  bool Taken(std::string_view name) const;
  // Gives the stem's name: stem + ".m4a", or the first of stem + " (2).m4a", " (3)" ... that is not
  // taken, its stem shortened so that the name with ".part" after it fits kLongestFileName bytes of
  // UTF-8 (what every file system takes); and takes it.
  std::string Give(std::string_view stem);

 private:
  std::set<std::string> folded_;
};

}  // namespace singrove::archive
