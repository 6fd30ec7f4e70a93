#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/PartFile.h"

namespace singrove::archive {

// A download that came whole, to be put in place under its final name.
struct FileToFinish {
  std::shared_ptr<PartFile> part;  // NAME.part, still open
  std::filesystem::path partial;   // its path
  std::filesystem::path target;    // NAME
  bool tags = false;               // write the title and song page into its tags
  std::string title;               // UTF-8
  std::string songPage;
};

// What became of it.
struct FinishedFile {
  bool ok = false;
  std::string reason{};  // why it failed; "untagged" for a file left without tags
  std::string sha256{};  // of the file in place
  std::uint64_t bytes = 0;
};

// Closes the partial file, tags it when asked, flushes it to the disk and renames it to its final
// name: a file under that name is whole even after a power cut. The digest is the one taken as the
// bytes arrived, or the tagged file's. On failure the partial file stays for the next attempt,
// except one that the tag library may have changed.
FinishedFile FinishFile(const FileToFinish& file);

}  // namespace singrove::archive
