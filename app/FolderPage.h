#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace singrove {

// The page of an archive folder to open, DIR/index.html: made first from the folder's index when
// the folder has an index but no page and no run holds the folder. Nothing when there is no page
// to open.
std::optional<std::filesystem::path> FolderPage(const std::filesystem::path& folder,
                                                const std::string& uid);

// What the summary line says when a folder has no page yet.
inline constexpr const char* kNoPageText = "这个文件夹还没有目录页（保存过作品后才有）";

}  // namespace singrove
