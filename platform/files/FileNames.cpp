/*
 * Turns GBK titles into UTF-8 file stems, trims names to kLongestFileName bytes, and converts
 * between paths and UTF-8. FileStemOfTitle replaces and trims on the GBK bytes and converts only
 * at the end, so byte tests see GBK lead and trail bytes. CheckSaveTarget looks at a path's name
 * and folder before a file is created.
 */
#include "platform/files/FileNames.h"

#include <string>
#include <system_error>

#include "platform/files/LongPaths.h"
#include "platform/files/NameRules.h"
#include "text/Gbk.h"
#include "text/Primitives.h"

namespace singrove {
namespace {

// True for a byte that continues the UTF-8 character before it.
constexpr bool ContinuesACharacter(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Turns into "_" the bytes of a GBK text that no file name should hold (the trail byte of a
// two-byte character belongs to it).
void ReplaceUnsafeBytes(Text& text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    // A byte of 0x80 or more followed by one of 0x40 or more is taken as a two-byte character, and
    // both are skipped, so a trail byte 0x5C stays.
    if (byte >= 0x80 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) >= 0x40) {
      ++k;
      continue;
    }
    if (IsUnsafeNameByte(byte)) text[k] = '_';
  }
}

}  // namespace

std::string FileStemOfTitle(std::string_view title, FileStemRules rules) {
  Text stem = rules.trimSpaces ? StripSpaces(title) : Text(title);
  ReplaceUnsafeBytes(stem);
  if (rules.trimSpaces) stem = StripSpaces(stem);
  while (rules.dropLeadingDots && !stem.empty() && stem.front() == '.') {
    stem.erase(0, 1);
    // Each dropped dot may expose spaces: ". .x" becomes " .x", then ".x", then "x".
    if (rules.trimSpaces) stem = StripSpaces(stem);
  }
  return SystemSafeStem(GbkToUtf8(stem));
}

std::filesystem::path FittingFileName(std::string_view stem, std::string_view extension) {
  std::string name(stem);
  const std::size_t room =
      extension.size() < kLongestFileName ? kLongestFileName - extension.size() : 0;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && ContinuesACharacter(name[cut])) --cut;
    name.resize(cut);
  }
  return PathOfUtf8(name + std::string(extension));
}

std::filesystem::path PathOfUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

SaveTargetProblem CheckSaveTarget(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return SaveTargetProblem::kNoName;
  if (name.native().size() > kLongestFileName) return SaveTargetProblem::kNameTooLong;
  const std::filesystem::path folder = path.parent_path();
  std::error_code error;
  // A bare name has an empty parent, meaning the current folder, which is not checked.
  if (!folder.empty() && !std::filesystem::is_directory(SystemPath(folder), error)) {
    return SaveTargetProblem::kMissingFolder;
  }
  return SaveTargetProblem::kNone;
}

}  // namespace singrove
