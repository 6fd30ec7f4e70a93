#include "catalogue/PageData.h"

#include <algorithm>
#include <charconv>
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
  // Appends JSON punctuation, keys or a literal, as they are.
  void Open(std::string_view json) { json_ += json; }
  void Text(std::string_view text) {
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
  template <typename Integer>
  void Number(Integer value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    json_.append(digits, end.ptr);
  }
  std::string Take() && { return std::move(json_); }

 private:
  // A character that the dump copies as it is and that needs no "\u003c": printable ASCII but
  // the quote, the backslash and "<".
  static bool WrittenAsItIs(char c) {
    return c >= ' ' && c <= '~' && c != '"' && c != '\\' && c != '<';
  }

  std::string json_;
};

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
  const std::vector<archive::IndexEntry>& entries = input.Entries();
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
  writer.Open("{\"singer\":");
  writer.Text(data.singer);
  writer.Open(",\"uid\":");
  writer.Text(data.uid);
  writer.Open(",\"lastArchived\":");
  writer.Text(data.lastArchived);
  writer.Open(",\"kept\":");
  writer.Number(data.kept);
  writer.Open(",\"totalBytes\":");
  writer.Number(data.totalBytes);
  writer.Open(",\"totalSeconds\":");
  writer.Number(data.totalSeconds);
  writer.Open(",\"recordings\":[");
  for (std::size_t k = 0; k < data.recordings.size(); ++k) {
    const PageRecording& recording = data.recordings[k];
    writer.Open(k == 0 ? "{\"id\":" : ",{\"id\":");
    writer.Text(recording.shareId);
    writer.Open(",\"title\":");
    writer.Text(recording.title);
    writer.Open(",\"href\":");
    writer.Text(recording.fileHere ? std::string_view(recording.href) : std::string_view());
    writer.Open(",\"seconds\":");
    if (recording.playingSeconds) {
      writer.Number(*recording.playingSeconds);
    } else {
      writer.Open("null");
    }
    writer.Open(",\"plays\":");
    writer.Number(recording.plays);
    writer.Open(",\"added\":");
    writer.Number(recording.playsAdded);
    writer.Open(",\"comments\":");
    writer.Number(recording.comments);
    writer.Open(",\"bytes\":");
    writer.Number(recording.bytes);
    writer.Open(",\"firstSaved\":");
    writer.Text(recording.firstSaved);
    writer.Open(",\"status\":");
    writer.Text(archive::StatusName(recording.status));
    writer.Open(",\"reason\":");
    writer.Text(recording.reason);
    writer.Open("}");
  }
  writer.Open("]}");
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
