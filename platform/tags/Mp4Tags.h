#pragma once

#include <filesystem>
#include <string_view>

namespace singrove {

// What became of a file asked to take tags.
enum class TagOutcome {
  kTagged,  // the tags were written
  kNotMp4,  // the file is no MP4 file the tag library can read: not one byte of it was changed
  kFailed,  // the file could not be opened or the tags could not be saved (it may be changed)
};

// Writes the title and the comment (UTF-8) into the MP4 (.m4a) file at path, with TagLib.
TagOutcome WriteMp4Tags(const std::filesystem::path& path, std::string_view title,
                        std::string_view comment);

}  // namespace singrove
