#include "catalogue/PageData.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>
#include <tuple>

#include "catalogue/IndexExtras.h"
#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"

namespace singrove::catalogue {
namespace {

using Json = nlohmann::ordered_json;

// Where a recording stands: the listed in the listing's order, then the others by track number
// (newest first) and the index's order, those gone from the service last.
using Place = std::tuple<bool, std::size_t, std::int64_t, std::size_t>;

Place PlaceOf(const archive::IndexEntry& entry, std::size_t indexPosition,
              const std::map<std::string, std::size_t>& listed, const IndexExtras& extras) {
  const bool gone = entry.status == archive::EntryStatus::kGone;
  const auto position = listed.find(entry.shareId);
  const std::size_t listingPlace = position == listed.end() ? listed.size() : position->second;
  const std::int64_t byTrack = extras.track ? -*extras.track : 1;
  return {gone, listingPlace, byTrack, indexPosition};
}

PageRecording RecordingOf(const archive::IndexEntry& entry, const std::filesystem::path& folder,
                          const IndexExtras& extras, const CountsSpan* counts) {
  PageRecording recording{.shareId = entry.shareId,
                          .title = entry.title,
                          .file = entry.file,
                          .href = PercentEncoded(entry.file),
                          .comments = entry.comments,
                          .plays = entry.plays,
                          .status = entry.status,
                          .reason = entry.reason};
  if (!entry.file.empty()) {
    // One look at the file: its size is known only for a regular file (a folder or anything
    // else by that name gives an error).
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(SystemPath(folder / PathOfUtf8(entry.file)), error);
    recording.fileHere = !error;
    if (recording.fileHere) recording.bytes = size;
  }
  recording.playingSeconds = extras.playingSeconds;
  recording.firstSaved = extras.firstSaved;
  if (counts) {
    recording.comments = counts->latest.comments;
    recording.plays = counts->latest.plays;
    recording.playsAdded = counts->latest.plays - counts->first.plays;
  }
  return recording;
}

template <typename Value>
const Value* Find(const std::map<std::string, Value>& values, const std::string& key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

}  // namespace

PageData GatherPageData(const CatalogueInput& input,
                        const std::map<std::string, CountsSpan>& counts) {
  std::map<std::string, std::size_t> listed;
  for (const std::string& shareId : input.listing) listed.emplace(shareId, listed.size());
  std::vector<std::pair<Place, const archive::IndexEntry*>> placed;
  for (std::size_t i = 0; i < input.entries.size(); ++i) {
    const archive::IndexEntry& entry = input.entries[i];
    placed.emplace_back(PlaceOf(entry, i, listed, ExtrasOf(entry)), &entry);
  }
  std::sort(placed.begin(), placed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  PageData data{.singer = input.singer.empty() ? input.uid : input.singer,
                .uid = input.uid,
                .lastArchived = input.archivedAt.empty() ? archive::UtcNow() : input.archivedAt};
  for (const auto& [place, entry] : placed) {
    PageRecording recording =
        RecordingOf(*entry, input.folder, ExtrasOf(*entry), Find(counts, entry->shareId));
    if (recording.fileHere) {
      ++data.kept;
      data.totalBytes += recording.bytes;
      data.totalSeconds += recording.playingSeconds.value_or(0);
    }
    data.recordings.push_back(std::move(recording));
  }
  return data;
}

std::string PageDataJson(const PageData& data) {
  Json recordings = Json::array();
  recordings.get_ref<Json::array_t&>().reserve(data.recordings.size());
  for (const PageRecording& recording : data.recordings) {
    // Filled key by key: a list of pairs would be copied once more, value by value.
    Json& one = recordings.emplace_back(Json::object());
    one["id"] = recording.shareId;
    one["title"] = recording.title;
    one["href"] = recording.fileHere ? recording.href : std::string();
    one["seconds"] = recording.playingSeconds ? Json(*recording.playingSeconds) : Json();
    one["plays"] = recording.plays;
    one["added"] = recording.playsAdded;
    one["comments"] = recording.comments;
    one["bytes"] = recording.bytes;
    one["firstSaved"] = recording.firstSaved;
    one["status"] = archive::StatusName(recording.status);
    one["reason"] = recording.reason;
  }
  Json json = Json::object();
  json["singer"] = data.singer;
  json["uid"] = data.uid;
  json["lastArchived"] = data.lastArchived;
  json["kept"] = data.kept;
  json["totalBytes"] = data.totalBytes;
  json["totalSeconds"] = data.totalSeconds;
  json["recordings"] = std::move(recordings);
  // A text that is not UTF-8 cannot stand in JSON: its bad bytes become U+FFFD.
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  // "<" stands only inside strings, where "\u003c" means the same.
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t at = std::min(text.find('<', from), text.size());
    escaped.append(text, from, at - from);
    if (at < text.size()) escaped += "\\u003c";
    from = at + 1;
  }
  return escaped;
}

std::string PercentEncoded(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

}  // namespace singrove::catalogue
