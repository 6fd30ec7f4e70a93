#include "catalogue/Counts.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "platform/files/DurableFile.h"
#include "platform/files/LongPaths.h"

namespace singrove::catalogue {
namespace {

using Json = nlohmann::ordered_json;

// Gathers the counts of one line from the parser's events, without a document in between, taking
// what a document would hold: the last value of a key that stands twice, the list under the top
// object's "counts", and of its elements the objects with a text "shareId" and whole numbers
// "comments" and "plays" (other elements, keys and anything nested deeper are passed over).
class CountsReader {
 public:
  using Number = Json::number_integer_t;

  bool null() { return Value(Kind::kOther); }
  bool boolean(bool) { return Value(Kind::kOther); }
  bool number_integer(Number value) { return Integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) {
    return Integer(static_cast<Number>(value));
  }
  bool number_float(Json::number_float_t, const std::string&) { return Value(Kind::kOther); }
  bool binary(Json::binary_t&) { return Value(Kind::kOther); }
  bool string(std::string& value) {
    if (depth_ == 3 && field_ == Field::kShareId) shareId_ = std::move(value);
    return Value(Kind::kText);
  }
  bool start_object(std::size_t) {
    if (depth_ == 0) topIsObject_ = true;
    if (depth_ == 2 && inCounts_) {
      item_ = true;
      shareId_.reset();
      comments_.reset();
      plays_.reset();
    }
    Value(Kind::kOther);
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 1 && countsKey_) {
      counts_.emplace();  // a later "counts" replaces an earlier one
      countsKey_ = false;
      inCounts_ = true;
    }
    Value(Kind::kOther);
    ++depth_;
    return true;
  }
  bool end_object() {
    --depth_;
    if (depth_ == 2 && item_) {
      item_ = false;
      if (shareId_ && comments_ && plays_) counts_->push_back({*shareId_, *comments_, *plays_});
    }
    return true;
  }
  bool end_array() {
    --depth_;
    if (depth_ == 1) inCounts_ = false;
    return true;
  }
  bool key(std::string& name) {
    if (depth_ == 1) countsKey_ = name == "counts";
    if (depth_ == 3 && item_) {
      field_ = name == "shareId"    ? Field::kShareId
               : name == "comments" ? Field::kComments
               : name == "plays"    ? Field::kPlays
                                    : Field::kNone;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  // The counts, once the parse succeeded; nothing when the top is no object with a list under
  // "counts".
  std::optional<std::vector<RecordingCounts>> Take() && {
    if (!topIsObject_) return std::nullopt;
    return std::move(counts_);
  }

 private:
  enum class Kind { kText, kInteger, kOther };
  enum class Field { kNone, kShareId, kComments, kPlays };

  bool Integer(Number value) {
    if (depth_ == 3 && field_ == Field::kComments) comments_ = value;
    if (depth_ == 3 && field_ == Field::kPlays) plays_ = value;
    return Value(Kind::kInteger);
  }
  // A value has come: a key's value of another kind leaves its field without one.
  bool Value(Kind kind) {
    if (depth_ == 1 && countsKey_) {
      counts_.reset();  // a "counts" that is no list
      countsKey_ = false;
    }
    if (depth_ == 3 && item_) {
      if (field_ == Field::kShareId && kind != Kind::kText) shareId_.reset();
      if (field_ == Field::kComments && kind != Kind::kInteger) comments_.reset();
      if (field_ == Field::kPlays && kind != Kind::kInteger) plays_.reset();
      field_ = Field::kNone;
    }
    return true;
  }

  int depth_ = 0;
  bool topIsObject_ = false;
  bool countsKey_ = false;  // the top object's "counts" key came, its value not yet
  bool inCounts_ = false;
  bool item_ = false;  // inside an object element of the list
  Field field_ = Field::kNone;
  std::optional<std::vector<RecordingCounts>> counts_;
  std::optional<std::string> shareId_;
  std::optional<Number> comments_;
  std::optional<Number> plays_;
};

// The counts of one line; nothing when the line is no object with a list of counts.
std::optional<std::vector<RecordingCounts>> LineCounts(const std::string& line) {
  CountsReader reader;
  if (!Json::sax_parse(line, &reader)) return std::nullopt;
  return std::move(reader).Take();
}

std::string CountsLine(const std::vector<RecordingCounts>& changed, const std::string& at) {
  Json counts = Json::array();
  for (const RecordingCounts& one : changed) {
    counts.push_back({{"shareId", one.shareId}, {"comments", one.comments}, {"plays", one.plays}});
  }
  const Json line = {{"at", at}, {"counts", std::move(counts)}};
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Takes one recording's counts of the next line as its latest (and first, when it has none).
void Note(CountsBySong& spans, const RecordingCounts& one) {
  const auto [span, added] = spans.try_emplace(one.shareId, CountsSpan{one, one});
  if (!added) span->second.latest = one;
}

}  // namespace

CountsBySong ReadCounts(const std::filesystem::path& countsFile) {
  CountsBySong spans;
  std::ifstream stream(SystemPath(countsFile), std::ios::binary);
  for (std::string line; std::getline(stream, line);) {
    const std::optional<std::vector<RecordingCounts>> counts = LineCounts(line);
    if (!counts) continue;
    for (const RecordingCounts& one : *counts) Note(spans, one);
  }
  return spans;
}

std::future<CountsBySong> ReadCountsAside(const std::filesystem::path& countsFile) {
  try {
    return std::async(std::launch::async, ReadCounts, countsFile);
  } catch (const std::system_error&) {
    std::promise<CountsBySong> read;
    read.set_value(ReadCounts(countsFile));
    return read.get_future();
  }
}

CountsAppend AppendCounts(const std::filesystem::path& folder,
                          const std::vector<RecordingCounts>& listed, const std::string& at) {
  CountsBySong known = ReadCounts(folder / kCountsFileName);
  return AppendCounts(folder, listed, at, known);
}

CountsAppend AppendCounts(const std::filesystem::path& folder,
                          const std::vector<RecordingCounts>& listed, const std::string& at,
                          CountsBySong& known) {
  std::vector<RecordingCounts> changed;
  for (const RecordingCounts& one : listed) {
    const auto found = known.find(one.shareId);
    if (found == known.end() || found->second.latest.comments != one.comments ||
        found->second.latest.plays != one.plays) {
      changed.push_back(one);
    }
  }
  if (changed.empty()) return CountsAppend::kNothingChanged;
  DurableFile counts;
  if (!counts.Open(folder / kCountsFileName)) return CountsAppend::kFailed;
  // A line torn by a power cut is left on a line of its own; the new line is one write.
  const std::string start = EndsWithLineEnd(counts) ? "" : "\n";
  const bool written = counts.Append(start + CountsLine(changed, at) + "\n") &&
                       counts.FlushToDisk() && counts.Close();
  if (!written) return CountsAppend::kFailed;
  for (const RecordingCounts& one : changed) Note(known, one);
  return CountsAppend::kAppended;
}

}  // namespace singrove::catalogue
