#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/PageData.h"

namespace singrove::catalogue {

// The comment line that marks a playlist as made by this program.
inline constexpr std::string_view kPlaylistMark = "# generator: Singrove";

// The name of the playlist of every recording: the singer's name made safe as the archive's file
// names are, or the uid when that leaves nothing or the latest playlist's name.
std::filesystem::path SingerPlaylistName(std::string_view singer, std::string_view uid);

// An extended M3U playlist, UTF-8, of the data's recordings whose file is in the folder, in the
// data's order; with `only`, of those whose share id it holds. Each entry is
// "#EXTINF:<whole seconds, -1 unknown>,<singer> - <title>" and the file's name ("./" before a
// name that begins with "#").
std::string PlaylistText(const PageData& data, const std::set<std::string>* only = nullptr);

}  // namespace singrove::catalogue
