#include "archive/ArchiveIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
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

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// True when the file is empty or its last byte ends a line.
bool EndsWithLineEnd(int descriptor) {
  const off_t size = ::lseek(descriptor, 0, SEEK_END);
  if (size <= 0) return true;
  char last = 0;
  return ::pread(descriptor, &last, 1, size - 1) == 1 && last == '\n';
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
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

IndexWriter::~IndexWriter() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool IndexWriter::Open(const std::filesystem::path& file) {
  if (descriptor_ >= 0) return false;
  descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (descriptor_ < 0) return false;
  // A line torn by a power cut is left on a line of its own.
  if (!EndsWithLineEnd(descriptor_) && !WriteAll(descriptor_, "\n")) return false;
  return true;
}

bool IndexWriter::Append(const IndexEntry& entry) {
  if (descriptor_ < 0) return false;
  // One write of the whole line: a line is torn only when the disk or the power fails.
  return WriteAll(descriptor_, IndexLine(entry) + "\n") && ::fdatasync(descriptor_) == 0;
}

}  // namespace singrove::archive
