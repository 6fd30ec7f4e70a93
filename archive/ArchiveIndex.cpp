#include "archive/ArchiveIndex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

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
  if (key == "firstSaved") return &entry.firstSaved;
  return nullptr;
}

// Fills one entry from the parser's events for one line, without a document in between: a key it
// knows at the top level takes the value that follows (a value of another type leaves the field
// empty or zero, a later key of the same name wins); other keys and anything nested are passed
// over. Anything but an object at the top stops the parse.
class EntryReader {
 public:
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
    optional_ = name == "seconds" ? &entry_.playingSeconds
                : name == "track" ? &entry_.track
                                  : nullptr;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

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
    if (depth_ == 1 && optional_) {
      *optional_ = value;
      optional_ = nullptr;
    }
    return Other();
  }
  // A value that fills the pending field with nothing.
  bool Other() {
    if (depth_ == 1) {
      if (text_) text_->clear();
      if (number_) *number_ = 0;
      if (optional_) optional_->reset();
      text_ = nullptr;
      number_ = nullptr;
      optional_ = nullptr;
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

  IndexEntry entry_;
  std::string status_;
  std::int64_t bytes_ = 0;
  int depth_ = 0;
  std::string* text_ = nullptr;
  std::int64_t* number_ = nullptr;
  std::optional<std::int64_t>* optional_ = nullptr;
};

// The entry of one line; nothing when the line is no JSON object with a share id and a status.
std::optional<IndexEntry> EntryOf(std::string_view line) {
  EntryReader reader;
  if (!Json::sax_parse(line.begin(), line.end(), &reader)) return std::nullopt;
  return reader.Take();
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

}  // namespace

void CarryForward(const IndexEntry& earlier, IndexEntry& entry) {
  if (!entry.playingSeconds) entry.playingSeconds = earlier.playingSeconds;
  if (!entry.track) entry.track = earlier.track;
  if (entry.firstSaved.empty()) entry.firstSaved = earlier.firstSaved;
}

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

LatestEntries::LatestEntries(std::vector<IndexEntry> entries) : entries_(std::move(entries)) {
  for (std::size_t k = 0; k < entries_.size(); ++k) positions_.emplace(entries_[k].shareId, k);
}

void LatestEntries::Add(IndexEntry line) {
  const auto [position, added] = positions_.try_emplace(line.shareId, entries_.size());
  if (added) {
    entries_.push_back(std::move(line));
  } else {
    CarryForward(entries_[position->second], line);
    entries_[position->second] = std::move(line);
  }
  IndexEntry& latest = entries_[position->second];
  if (latest.firstSaved.empty() && latest.status == EntryStatus::kSaved) {
    latest.firstSaved = latest.at;
  }
}

IndexContents ReadIndex(const std::filesystem::path& file) {
  IndexContents contents;
  const std::string text = FileText(file);
  LatestEntries latest;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::optional<IndexEntry> entry = EntryOf(line);
    if (entry) {
      latest.Add(std::move(*entry));
    } else {
      ++contents.unreadLines;
    }
  }
  contents.entries = std::move(latest).Take();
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
  if (entry.playingSeconds) json["seconds"] = *entry.playingSeconds;
  if (entry.track) json["track"] = *entry.track;
  if (!entry.firstSaved.empty()) json["firstSaved"] = entry.firstSaved;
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
