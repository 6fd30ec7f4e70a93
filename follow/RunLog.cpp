/*
 * Keeps the run log as JSON Lines in the state folder. AppendRunRecord adds one record a line and
 * flushes it to disk, and ReadRunRecords parses back each complete line. LastSyncs walks the
 * records in file order, so a later entry for a uid overwrites an earlier one and the newest sync
 * of each singer is left.
 */
#include "follow/RunLog.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files/DurableFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"

namespace singrove::follow {
namespace {

using nlohmann::json;

bool Fail(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return false;
}

// The text under key of an object; "" when it holds none.
std::string TextOf(const json& object, const char* key) {
  const auto value = object.find(key);
  return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

bool AppendRunRecord(const std::filesystem::path& stateFolder, const json& record,
                     std::string* problem) {
  const std::filesystem::path path = stateFolder / kRunLogFileName;
  std::error_code error;
  std::filesystem::create_directories(SystemPath(stateFolder), error);
  DurableFile file;
  if (error || !file.Open(path)) return Fail(problem, "cannot open " + Utf8OfPath(path));
  // With no indent, dump gives a single line. The replace handler puts a replacement character
  // where a string holds invalid UTF-8 instead of throwing, so the record is still written.
  std::string line = record.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  // When the file does not end in a line end, a leading "\n" closes that torn fragment. The new
  // record then starts its own line, and the reader skips the fragment as it is no JSON object.
  if (!EndsWithLineEnd(file)) line.insert(line.begin(), '\n');
  // Reports true only when the append, the flush to disk and the close all succeed.
  if (!file.Append(line) || !file.FlushToDisk() || !file.Close()) {
    return Fail(problem, "cannot write " + Utf8OfPath(path));
  }
  return true;
}

std::vector<json> ReadRunRecords(const std::filesystem::path& stateFolder) {
  std::ifstream stream(SystemPath(stateFolder / kRunLogFileName), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  std::vector<json> records;
  std::size_t start = 0;
  // Only text ended by "\n" is parsed, and whatever follows the last "\n" is never read. A missing
  // file gives empty text and no records.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    json record = json::parse(text.begin() + static_cast<std::ptrdiff_t>(start),
                              text.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
    if (record.is_object()) records.push_back(std::move(record));
  }
  return records;
}

std::map<std::string, LastSync> LastSyncs(const std::filesystem::path& stateFolder) {
  std::map<std::string, LastSync> last;
  for (const json& record : ReadRunRecords(stateFolder)) {
    const auto singers = record.find("singers");
    if (singers == record.end() || !singers->is_array()) continue;
    for (const json& singer : *singers) {
      if (!singer.is_object() || TextOf(singer, "uid").empty()) continue;
      // A later record for the same uid overwrites an earlier one. A missing start, end or by
      // becomes "".
      last[TextOf(singer, "uid")] = {TextOf(record, "start"), TextOf(record, "end"),
                                     TextOf(record, "by"), singer};
    }
  }
  return last;
}

}  // namespace singrove::follow
