#include "catalogue/PageData.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>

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
              const std::unordered_map<std::string, std::size_t>& listed,
              const IndexExtras& extras) {
  const bool gone = entry.status == archive::EntryStatus::kGone;
  const auto position = listed.find(entry.shareId);
  const std::size_t listingPlace = position == listed.end() ? listed.size() : position->second;
  const std::int64_t byTrack = extras.track ? -*extras.track : 1;
  return {gone, listingPlace, byTrack, indexPosition};
}

PageRecording RecordingOf(const archive::IndexEntry& entry, const CatalogueInput& input,
                          const IndexExtras& extras, const CountsSpan* counts) {
  PageRecording recording{.shareId = entry.shareId,
                          .title = entry.title,
                          .file = entry.file,
                          .href = PercentEncoded(entry.file),
                          .comments = entry.comments,
                          .plays = entry.plays,
                          .status = entry.status,
                          .reason = entry.reason};
  const auto seen = entry.file.empty() ? input.filesSeen.end() : input.filesSeen.find(entry.file);
  if (seen != input.filesSeen.end()) {
    recording.fileHere = true;
    recording.bytes = seen->second;
  } else if (!entry.file.empty()) {
    // One look at the file: its size is known only for a regular file (a folder or anything
    // else by that name gives an error).
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(SystemPath(input.folder / PathOfUtf8(entry.file)), error);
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

// Writes the page's JSON as a document would dump it (compact, keys in the order written), without
// building the document of every recording: a text that is not plain ASCII goes through the
// library's dump, so that its escapes, and the U+FFFD that replaces bytes that are not UTF-8, stay
// the library's. A "<" stands only inside texts, where it is written "\u003c".
class PageJsonWriter {
 public:
  // Opens an object ('{') or an array ('['), as a value.
  void Begin(char opening) {
    Comma();
    json_ += opening;
    first_ = true;
  }
  // Closes what Begin opened: '}' or ']'.
  void End(char closing) {
    json_ += closing;
    first_ = false;
  }
  // A member's key, for the value that follows; keys are plain ASCII.
  void Key(std::string_view key) {
    Comma();
    json_ += '"';
    json_ += key;
    json_ += "\":";
    first_ = true;
  }
  void Member(std::string_view key, std::string_view text) {
    Key(key);
    Text(text);
  }
  void Member(std::string_view key, std::integral auto value) {
    Key(key);
    Number(value);
  }
  void Member(std::string_view key, std::optional<std::int64_t> value) {
    Key(key);
    value ? Number(*value) : Null();
  }
  std::string Take() && { return std::move(json_); }

 private:
  void Text(std::string_view text) {
    Comma();
    if (std::all_of(text.begin(), text.end(), WrittenAsItIs)) {
      json_ += '"';
      json_ += text;
      json_ += '"';
      return;
    }
    const std::string dumped = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    for (std::size_t from = 0; from < dumped.size();) {
      const std::size_t at = std::min(dumped.find('<', from), dumped.size());
      json_.append(dumped, from, at - from);
      if (at < dumped.size()) json_ += "\\u003c";
      from = at + 1;
    }
  }
  void Number(std::integral auto value) {
    Comma();
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    json_.append(digits, end.ptr);
  }
  void Null() {
    Comma();
    json_ += "null";
  }
  // Separates a value from the one before it at the same level.
  void Comma() {
    if (!first_) json_ += ',';
    first_ = false;
  }

  // A character that the dump copies as it is and that needs no "\u003c": printable ASCII but
  // the quote, the backslash and "<".
  static bool WrittenAsItIs(char c) {
    return c >= ' ' && c <= '~' && c != '"' && c != '\\' && c != '<';
  }

  std::string json_;
  bool first_ = true;  // nothing written yet at this level, or a key waits for its value
};

template <typename Map>
const typename Map::mapped_type* Find(const Map& values, const std::string& key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

}  // namespace

PageData GatherPageData(const CatalogueInput& input, const CountsBySong& counts) {
  std::unordered_map<std::string, std::size_t> listed;
  listed.reserve(input.listing.size());
  for (const std::string& shareId : input.listing) listed.emplace(shareId, listed.size());
  const std::span<const archive::IndexEntry> entries = input.entries;
  std::vector<IndexExtras> extras;
  extras.reserve(entries.size());
  std::vector<Place> placed;  // its last member is the entry's position
  placed.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    extras.push_back(ExtrasOf(entries[i]));
    placed.push_back(PlaceOf(entries[i], i, listed, extras[i]));
  }
  std::sort(placed.begin(), placed.end());

  PageData data{.singer = input.singer.empty() ? input.uid : input.singer,
                .uid = input.uid,
                .lastArchived = input.archivedAt.empty() ? archive::UtcNow() : input.archivedAt};
  data.recordings.reserve(placed.size());
  for (const Place& place : placed) {
    const std::size_t i = std::get<3>(place);
    PageRecording recording =
        RecordingOf(entries[i], input, extras[i], Find(counts, entries[i].shareId));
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
  PageJsonWriter writer;
  writer.Begin('{');
  writer.Member("singer", data.singer);
  writer.Member("uid", data.uid);
  writer.Member("lastArchived", data.lastArchived);
  writer.Member("kept", data.kept);
  writer.Member("totalBytes", data.totalBytes);
  writer.Member("totalSeconds", data.totalSeconds);
  writer.Key("recordings");
  writer.Begin('[');
  for (const PageRecording& recording : data.recordings) {
    writer.Begin('{');
    writer.Member("id", recording.shareId);
    writer.Member("title", recording.title);
    writer.Member("href",
                  recording.fileHere ? std::string_view(recording.href) : std::string_view());
    writer.Member("seconds", recording.playingSeconds);
    writer.Member("plays", recording.plays);
    writer.Member("added", recording.playsAdded);
    writer.Member("comments", recording.comments);
    writer.Member("bytes", recording.bytes);
    writer.Member("firstSaved", recording.firstSaved);
    writer.Member("status", archive::StatusName(recording.status));
    writer.Member("reason", recording.reason);
    writer.End('}');
  }
  writer.End(']');
  writer.End('}');
  return std::move(writer).Take();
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
