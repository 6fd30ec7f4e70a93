#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "archive/ArchiveItem.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "follow/Sync.h"

namespace singrove::follow {

// A singer's part of a sync, from its archive run: the recordings it saved, found present, that
// failed and that it marked gone (those gone before left out), under status. The name is the
// profile page's (profileTitle, UTF-8), or else the one the last sync read, or else the uid.
SingerSync SingerSyncOf(const FollowedSinger& singer, const std::string& profileTitle,
                        std::span<const archive::ArchiveItem> items, SingerStatus status,
                        const std::map<std::string, LastSync>& lastSyncs);

// The recordings saved in an archive folder, as its index says.
std::size_t SavedRecordings(const std::filesystem::path& dir);

}  // namespace singrove::follow
