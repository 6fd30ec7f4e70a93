#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace singrove {

// The longest name of one file, in bytes of UTF-8: what a Linux file system takes, and so what a
// name given on any system must fit to travel to a USB stick, a share or a NAS (Windows itself
// takes 255 UTF-16 units, up to three times as many bytes).
inline constexpr std::size_t kLongestFileName = 255;

// What a file-name stem made from a title leaves out besides the bytes no name may hold.
struct FileStemRules {
  bool trimSpaces = false;       // spaces at both ends (the ideographic one too)
  bool dropLeadingDots = false;  // dots at the start: the file is neither hidden nor "." or ".."
};

// The stem of a file name in UTF-8 made from a GBK title: control characters, DEL, "/" and "\"
// become "_" (the second byte of a two-byte character may be 0x5C; it belongs to the character),
// then what the rules leave out goes. On Windows also ": * ? \" < > |" become "_", and a device
// name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9) before the first dot gets a "_" after it.
// The stem is meant to have an extension after it: dots and spaces at its end stay.
std::string FileStemOfTitle(std::string_view title, FileStemRules rules = {});

// A file name made of a UTF-8 stem and extension, the stem shortened at a character boundary
// until the whole name fits in kLongestFileName bytes of UTF-8, on every system alike. Bytes that
// are not UTF-8 are kept as they are.
std::filesystem::path FittingFileName(std::string_view stem, std::string_view extension);

// A path from UTF-8, every character kept (on Windows too, where a narrow string would be read in
// the ANSI code page), and a path's name in UTF-8.
std::filesystem::path PathOfUtf8(std::string_view utf8);
std::string Utf8OfPath(const std::filesystem::path& path);

// Why a file cannot be created at a path, before anything is written there.
enum class SaveTargetProblem {
  kNone,
  kNoName,         // the path names no file in a folder (empty, or ending in a separator)
  kMissingFolder,  // its folder does not exist (or is not a folder)
  kNameTooLong,    // the file system cannot hold a name that long
};

// What stands in the way of creating the file at path; kNone when nothing does.
SaveTargetProblem CheckSaveTarget(const std::filesystem::path& path);

}  // namespace singrove
