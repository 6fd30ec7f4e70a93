#pragma once

#include <string>
#include <string_view>

namespace singrove {

// The conversions at the edges of the program that speak UTF-8 (source texts, file names, the
// terminal). Each gives "" for an empty input or when the system cannot convert.

// The GBK form of UTF-8 text; what GBK lacks, and what is not UTF-8, becomes a substitute.
std::string ConvertUtf8ToGbk(std::string_view utf8);

// The UTF-8 form of GBK text; a byte sequence that is not GBK becomes U+FFFD.
std::string ConvertGbkToUtf8(std::string_view gbk);

// The bytes as UTF-8, each sequence that is not UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view bytes);

// UTF-8 text with letter case folded away, for comparing names as a case-blind file system does
// ("ÄRGER" and "ärger" fold alike; full-width letters stay other letters): ICU's case folding on
// Linux, the system's invariant lower case on Windows.
std::string FoldCase(std::string_view utf8);

}  // namespace singrove
