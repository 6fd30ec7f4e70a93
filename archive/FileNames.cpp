#include "archive/FileNames.h"

#include <unicode/unistr.h>

#include <string>

#include "platform/files/FileNames.h"
#include "text/Gbk.h"
#include "text/Primitives.h"

namespace singrove::archive {
namespace {

// The bytes of a GBK text that no file name should hold, turned into "_", as the single save
// does: control characters, DEL, "/" and "\". The second byte of a two-byte character may be
// 0x5C; it belongs to the character.
std::string SafeBytes(std::string_view gbk) {
  std::string name(gbk);
  for (std::size_t k = 0; k < name.size(); ++k) {
    const auto byte = static_cast<unsigned char>(name[k]);
    if (byte >= 0x80 && k + 1 < name.size() && static_cast<unsigned char>(name[k + 1]) >= 0x40) {
      ++k;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\') name[k] = '_';
  }
  return name;
}

// The safe stem of a GBK text, in UTF-8; "" when nothing is left.
std::string StemOf(std::string_view gbk) {
  std::string stem = StripSpaces(SafeBytes(StripSpaces(gbk)));
  while (!stem.empty() && stem.front() == '.') {
    stem.erase(0, 1);
    stem = StripSpaces(stem);
  }
  return GbkToUtf8(stem);
}

std::string Folded(std::string_view name) {
  std::string folded;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
      .foldCase()
      .toUTF8String(folded);
  return folded;
}

}  // namespace

std::string FileStem(std::string_view title, std::string_view shareId) {
  std::string stem = StemOf(title);
  if (stem.empty()) stem = StemOf(shareId);
  return stem.empty() ? std::string("recording") : stem;
}

void FolderNames::Take(std::string_view name) {
  folded_.insert(Folded(name));
}

bool FolderNames::Taken(std::string_view name) const {
  return folded_.contains(Folded(name));
}

std::string FolderNames::Give(std::string_view stem) {
  const std::string ending = std::string(kAudioExtension) + std::string(kPartialExtension);
  for (int number = 1;; ++number) {
    const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
    std::string name = FittingFileName(stem, suffix + ending).string();
    name.resize(name.size() - kPartialExtension.size());
    if (!Taken(name)) {
      Take(name);
      return name;
    }
  }
}

}  // namespace singrove::archive
