/*
 * Names the recordings of one folder: a stem from the title, else the share id, made unique
 * against the names already taken by a numbered suffix, compared case-folded.
 */
#include "archive/FolderNames.h"

#include <string>

#include "platform/codepage/Utf8Text.h"
#include "platform/files/FileNames.h"

namespace singrove::archive {
namespace {

// The safe stem of a GBK text, in UTF-8; "" when nothing is left.
std::string StemOf(std::string_view gbk) {
  return FileStemOfTitle(gbk, {.trimSpaces = true, .dropLeadingDots = true});
}

}  // namespace

std::string FileStem(std::string_view title, std::string_view shareId) {
  std::string stem = StemOf(title);
  if (stem.empty()) stem = StemOf(shareId);
  return stem.empty() ? std::string("recording") : stem;
}

void FolderNames::Take(std::string_view name) {
  // Stored case-folded, so a later "a.m4a" counts as taken once "A.m4a" is.
  folded_.insert(FoldCase(name));
}

bool FolderNames::Taken(std::string_view name) const {
  return folded_.contains(FoldCase(name));
}

std::string FolderNames::Give(std::string_view stem) {
  const std::string ending = std::string(kAudioExtension) + std::string(kPartialExtension);
  for (int number = 1;; ++number) {
    const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
    // Fitted with ".part" included so the partial file's name fits too; cutting ".part" off
    // leaves, for number 2, "stem (2).m4a".
    std::string name = Utf8OfPath(FittingFileName(stem, suffix + ending));
    name.resize(name.size() - kPartialExtension.size());
    if (!Taken(name)) {
      Take(name);
      return name;
    }
  }
}

}  // namespace singrove::archive
