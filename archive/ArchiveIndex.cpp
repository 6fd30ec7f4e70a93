#include "archive/ArchiveIndex.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

namespace singrove::archive {
namespace {

using Json = nlohmann::ordered_json;

std::optional<EntryStatus> StatusNamed(std::string_view name) {
  for (const EntryStatus status : {EntryStatus::kSaved, EntryStatus::kFailed, EntryStatus::kGone}) {
    if (StatusName(status) == name) return status;
  }
  return std::nullopt;
}

// The entry of one line; nothing when the line is no JSON object with a share id and a status.
std::optional<IndexEntry> EntryOf(const std::string& line) {
  const Json json = Json::parse(line, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto text = [&json](const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const auto number = [&json](const char* key) -> std::int64_t {
    const auto found = json.find(key);
    return found != json.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
  };
  IndexEntry entry;
  entry.shareId = text("shareId");
  const std::optional<EntryStatus> status = StatusNamed(text("status"));
  if (entry.shareId.empty() || !status) return std::nullopt;
  entry.status = *status;
  entry.uid = text("uid");
  entry.songPage = text("songPage");
  entry.title = text("title");
  entry.comments = number("comments");
  entry.plays = number("plays");
  entry.file = text("file");
  const std::int64_t bytes = number("bytes");
  entry.bytes = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
  entry.sha256 = text("sha256");
  entry.reason = text("reason");
  entry.at = text("at");
  entry.validator = text("validator");
  return entry;
}

// True when the file is empty or its last byte ends a line.
bool EndsWithLineEnd(const DurableFile& file) {
  const std::optional<std::uint64_t> size = file.Size();
  if (size && *size == 0) return true;
  unsigned char last = 0;
  return size && file.ReadAt(*size - 1, &last, 1) == 1u && last == '\n';
}

}  // namespace

std::string_view StatusName(EntryStatus status) {
  switch (status) {
    case EntryStatus::kSaved:
      return "saved";
    case EntryStatus::kFailed:
      return "failed";
    case EntryStatus::kGone:
      return "gone";
  }
  return "failed";
}

IndexContents ReadIndex(const std::filesystem::path& file) {
  IndexContents contents;
  std::ifstream stream(file, std::ios::binary);
  std::map<std::string, std::size_t> positions;
  for (std::string line; std::getline(stream, line);) {
    if (line.empty()) continue;
    std::optional<IndexEntry> entry = EntryOf(line);
    if (!entry) {
      ++contents.unreadLines;
      continue;
    }
    const auto [position, added] = positions.emplace(entry->shareId, contents.entries.size());
    if (added) {
      contents.entries.push_back(std::move(*entry));
    } else {
      contents.entries[position->second] = std::move(*entry);
    }
  }
  return contents;
}

std::string IndexLine(const IndexEntry& entry) {
  Json json = {
      {"uid", entry.uid},           {"shareId", entry.shareId},
      {"songPage", entry.songPage}, {"title", entry.title},
      {"comments", entry.comments}, {"plays", entry.plays},
      {"file", entry.file},         {"bytes", entry.bytes},
      {"sha256", entry.sha256},     {"status", StatusName(entry.status)},
      {"reason", entry.reason},     {"at", entry.at},
  };
  if (!entry.validator.empty()) json["validator"] = entry.validator;
  // A text that is not UTF-8 cannot stand in JSON: its bad bytes become U+FFFD.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

bool IndexWriter::Open(const std::filesystem::path& file) {
  if (file_.IsOpen() || !file_.Open(file)) return false;
  // A line torn by a power cut is left on a line of its own.
  return EndsWithLineEnd(file_) || file_.Append("\n");
}

bool IndexWriter::Append(std::span<const IndexEntry> entries) {
  std::string lines;
  for (const IndexEntry& entry : entries) lines += IndexLine(entry) + "\n";
  // One write of the whole group: a line is torn only when the disk or the power fails.
  return file_.IsOpen() && file_.Append(lines) && file_.FlushToDisk();
}

}  // namespace singrove::archive
