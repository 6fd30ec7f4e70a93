#include "catalogue/Counts.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/files/DurableFile.h"
#include "platform/files/LongPaths.h"

namespace singrove::catalogue {
namespace {

using Json = nlohmann::ordered_json;

std::optional<RecordingCounts> CountsOf(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto shareId = json.find("shareId");
  const auto comments = json.find("comments");
  const auto plays = json.find("plays");
  if (shareId == json.end() || !shareId->is_string() || comments == json.end() ||
      !comments->is_number_integer() || plays == json.end() || !plays->is_number_integer()) {
    return std::nullopt;
  }
  return RecordingCounts{shareId->get<std::string>(), comments->get<std::int64_t>(),
                         plays->get<std::int64_t>()};
}

// The counts of one line; nothing when the line is no object with a list of counts.
std::optional<std::vector<RecordingCounts>> LineCounts(const std::string& line) {
  const Json json = Json::parse(line, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto counts = json.find("counts");
  if (counts == json.end() || !counts->is_array()) return std::nullopt;
  std::vector<RecordingCounts> result;
  for (const Json& item : *counts) {
    if (std::optional<RecordingCounts> one = CountsOf(item)) result.push_back(std::move(*one));
  }
  return result;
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
void Note(std::map<std::string, CountsSpan>& spans, const RecordingCounts& one) {
  const auto [span, added] = spans.try_emplace(one.shareId, CountsSpan{one, one});
  if (!added) span->second.latest = one;
}

}  // namespace

std::map<std::string, CountsSpan> ReadCounts(const std::filesystem::path& countsFile) {
  std::map<std::string, CountsSpan> spans;
  std::ifstream stream(SystemPath(countsFile), std::ios::binary);
  for (std::string line; std::getline(stream, line);) {
    const std::optional<std::vector<RecordingCounts>> counts = LineCounts(line);
    if (!counts) continue;
    for (const RecordingCounts& one : *counts) Note(spans, one);
  }
  return spans;
}

CountsAppend AppendCounts(const std::filesystem::path& folder,
                          const std::vector<RecordingCounts>& listed, const std::string& at) {
  std::map<std::string, CountsSpan> known = ReadCounts(folder / kCountsFileName);
  return AppendCounts(folder, listed, at, known);
}

CountsAppend AppendCounts(const std::filesystem::path& folder,
                          const std::vector<RecordingCounts>& listed, const std::string& at,
                          std::map<std::string, CountsSpan>& known) {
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
