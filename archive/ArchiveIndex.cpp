#include "archive/ArchiveIndex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/files/LongPaths.h"

namespace singrove::archive {
namespace {

using Json = nlohmann::ordered_json;

std::optional<EntryStatus> StatusNamed(std::string_view name) {
  for (const EntryStatus status : {EntryStatus::kSaved, EntryStatus::kFailed, EntryStatus::kGone}) {
    if (StatusName(status) == name) return status;
  }
  return std::nullopt;
}

// The member of an entry that a text key of its line fills.
std::string* TextOf(IndexEntry& entry, std::string_view key) {
  if (key == "uid") return &entry.uid;
  if (key == "shareId") return &entry.shareId;
  if (key == "songPage") return &entry.songPage;
  if (key == "title") return &entry.title;
  if (key == "file") return &entry.file;
  if (key == "sha256") return &entry.sha256;
  if (key == "reason") return &entry.reason;
  if (key == "at") return &entry.at;
  if (key == "validator") return &entry.validator;
  return nullptr;
}

// Share ids already read from later lines, each with its place among the entries read.
using LaterIds = std::unordered_map<std::string, std::size_t>;

// Fills one entry from the parser's events for one line, without a document in between: a key it
// knows at the top level takes the value that follows (a value of another type leaves the field
// empty or zero, a later key of the same name wins); other keys and anything nested are passed
// over. Anything but an object at the top stops the parse, and so does a share id of later (when
// later is given): that line is superseded, the rest of it need not be read.
class EntryReader {
 public:
  explicit EntryReader(const LaterIds* later) : later_(later) {}

  using Number = Json::number_integer_t;
  using Unsigned = Json::number_unsigned_t;

  bool null() { return Other(); }
  bool boolean(bool) { return Other(); }
  bool number_integer(Number value) { return Integer(value); }
  bool number_unsigned(Unsigned value) { return Integer(static_cast<Number>(value)); }
  bool number_float(Json::number_float_t, const std::string&) { return Other(); }
  bool binary(Json::binary_t&) { return Other(); }
  bool string(std::string& value) {
    if (depth_ == 1 && text_) {
      if (text_ == &entry_.shareId && later_ && later_->contains(value)) {
        entry_.shareId = std::move(value);
        superseded_ = true;
        return false;
      }
      *text_ = std::move(value);
      text_ = nullptr;
    }
    return Other();
  }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    if (depth_ != 1) return true;
    text_ = name == "status" ? &status_ : TextOf(entry_, name);
    number_ = name == "comments" ? &entry_.comments
              : name == "plays"  ? &entry_.plays
              : name == "bytes"  ? &bytes_
                                 : nullptr;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  // True when the parse stopped at a share id of a later line; entry's share id then holds it.
  bool Superseded() const { return superseded_; }
  const std::string& ShareId() const { return entry_.shareId; }

  // The entry, once the parse succeeded; nothing without a share id and a known status.
  std::optional<IndexEntry> Take() {
    const std::optional<EntryStatus> status = StatusNamed(status_);
    if (entry_.shareId.empty() || !status) return std::nullopt;
    entry_.status = *status;
    entry_.bytes = bytes_ > 0 ? static_cast<std::uint64_t>(bytes_) : 0;
    return std::move(entry_);
  }

 private:
  bool Integer(Number value) {
    if (depth_ == 1 && number_) {
      *number_ = value;
      number_ = nullptr;
    }
    return Other();
  }
  // A value that fills the pending field with nothing.
  bool Other() {
    if (depth_ == 1) {
      if (text_) text_->clear();
      if (number_) *number_ = 0;
      text_ = nullptr;
      number_ = nullptr;
    }
    return true;
  }
  bool Open(bool object) {
    if (depth_ == 0 && !object) return false;
    if (depth_ == 1) Other();
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  const LaterIds* later_;
  bool superseded_ = false;
  IndexEntry entry_;
  std::string status_;
  std::int64_t bytes_ = 0;
  int depth_ = 0;
  std::string* text_ = nullptr;
  std::int64_t* number_ = nullptr;
};

// What one line of the index is.
struct LineRead {
  std::optional<IndexEntry> entry;  // the line's entry, when it is one
  std::string supersededId;         // or the share id of a later line, when the parse stopped at it
};

// Reads one line; a whole line (one that ends as an object does) whose share id is in later is
// read only up to that id.
LineRead ReadLine(std::string_view line, const LaterIds& later) {
  const std::size_t last = line.find_last_not_of(" \t\r");
  const bool whole = last != std::string_view::npos && line[last] == '}';
  EntryReader reader(whole ? &later : nullptr);
  if (Json::sax_parse(line.begin(), line.end(), &reader)) return {reader.Take(), {}};
  if (reader.Superseded()) return {std::nullopt, reader.ShareId()};
  return {};
}

// The whole file; empty when it cannot be read.
std::string FileText(const std::filesystem::path& file) {
  std::string text;
  std::ifstream stream(SystemPath(file), std::ios::binary);
  char buffer[1 << 16];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(stream.gcount()));
  }
  return text;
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
  const std::string text = FileText(file);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  // The lines are read last first, so that a line a later one supersedes is read only up to its
  // share id; each entry keeps the place of its first line.
  LaterIds later;
  std::vector<std::pair<std::size_t, IndexEntry>> found;  // first line, latest entry
  for (std::size_t k = lines.size(); k-- > 0;) {
    LineRead read = ReadLine(lines[k], later);
    const std::string& shareId = read.entry ? read.entry->shareId : read.supersededId;
    if (shareId.empty()) {
      ++contents.unreadLines;
    } else if (const auto known = later.find(shareId); known != later.end()) {
      found[known->second].first = k;
    } else {
      later.emplace(shareId, found.size());
      found.emplace_back(k, std::move(*read.entry));
    }
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  contents.entries.reserve(found.size());
  for (auto& [line, entry] : found) contents.entries.push_back(std::move(entry));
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
