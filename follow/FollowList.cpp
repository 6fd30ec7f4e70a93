/*
 * Reads and writes the follow list's JSON file. ReadFollowList loads the file from the
 * configuration folder and checks each entry of its "follows" array through ReadSinger. It stops
 * at the first fault and names that entry by its 1-based position. FollowListText turns a list
 * back into that text. A missing file reads as an empty list, and any fault drops the whole list,
 * so a caller gets either a complete list or a problem.
 */
#include "follow/FollowList.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/files/FileNames.h"
#include "platform/files/LongPaths.h"

namespace singrove::follow {
namespace {

using nlohmann::json;

// The parser's message without its "[json.exception...] " tag.
std::string ParserMessage(const json::exception& error) {
  std::string message = error.what();
  // Cuts everything up to and including the first "] ". A message without that pair is kept whole.
  const std::size_t tagEnd = message.find("] ");
  return tagEnd == std::string::npos ? message : message.substr(tagEnd + 2);
}

// One entry of the file as a singer; "" or what is wrong with it.
std::string ReadSinger(const json& entry, FollowedSinger& singer) {
  if (!entry.is_object()) return "is not an object";
  const auto uid = entry.find("uid");
  // The uid must be a JSON string. An unquoted number such as 10037 is refused.
  if (uid == entry.end() || !uid->is_string() || !IsUid(uid->get<std::string>())) {
    return "has no \"uid\" of digits and \"-\"";
  }
  singer.uid = uid->get<std::string>();
  const auto dir = entry.find("dir");
  if (dir == entry.end() || !dir->is_string()) return "has no \"dir\"";
  singer.dir = PathOfUtf8(dir->get<std::string>());
  // A relative path is refused, matching the absolute folders that Follow stores.
  if (!singer.dir.is_absolute()) return "has a \"dir\" that is not an absolute path";
  if (const auto jobs = entry.find("jobs"); jobs != entry.end()) {
    // is_number_integer refuses a value like 3.0. A missing "jobs" keeps kDefaultJobs, and a
    // missing "tags" keeps true.
    if (!jobs->is_number_integer() || jobs->get<int>() < 1 || jobs->get<int>() > kMostJobs) {
      return "has \"jobs\" that is not a whole number from 1 to " + std::to_string(kMostJobs);
    }
    singer.jobs = jobs->get<int>();
  }
  if (const auto tags = entry.find("tags"); tags != entry.end()) {
    if (!tags->is_boolean()) return "has \"tags\" that is neither true nor false";
    singer.tags = tags->get<bool>();
  }
  return {};
}

// The list a file's text holds; "" or what is wrong with it.
std::string ReadList(const std::string& text, FollowList& list) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    return "not JSON (" + ParserMessage(error) + ")";
  }
  // A document that is not an object, such as a bare array, is treated like an object without
  // "follows".
  const auto follows = document.is_object() ? document.find("follows") : document.end();
  if (follows == document.end() || !follows->is_array()) {
    return "no follow list (an object with a \"follows\" array)";
  }
  // Holds the uids seen so far, and a repeat makes insert return false. For example, entries 1 and
  // 3 both naming 10037 give "entry 3 of "follows" names uid 10037 again".
  std::set<std::string> uids;
  for (std::size_t i = 0; i < follows->size(); ++i) {
    FollowedSinger singer;
    const std::string wrong = ReadSinger((*follows)[i], singer);
    const std::string which = "entry " + std::to_string(i + 1) + " of \"follows\" ";
    if (!wrong.empty()) return which + wrong;
    if (!uids.insert(singer.uid).second) return which + "names uid " + singer.uid + " again";
    list.singers.push_back(std::move(singer));
  }
  return {};
}

}  // namespace

bool IsUid(std::string_view uid) {
  return !uid.empty() && uid.find_first_not_of("0123456789-") == std::string_view::npos;
}

ListReading ReadFollowList(const std::filesystem::path& configurationFolder) {
  ListReading reading;
  const std::filesystem::path file = configurationFolder / kListFileName;
  std::error_code error;
  const bool exists = std::filesystem::exists(SystemPath(file), error);
  // Only a definite "does not exist" counts as an empty list. If the existence check itself
  // failed, error is set and the reading below reports "cannot be read".
  if (!exists && !error) {
    reading.ok = true;
    return reading;
  }
  std::ifstream stream(SystemPath(file), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  std::string wrong;
  if (error || !stream.is_open() || stream.bad()) {
    wrong = "cannot be read";
  } else {
    wrong = ReadList(text, reading.list);
  }
  if (!wrong.empty()) {
    // Clears the entries read before the faulty one, so a failed reading carries no partial list.
    reading.list = {};
    reading.problem = Utf8OfPath(file) + ": " + wrong;
    return reading;
  }
  reading.ok = true;
  return reading;
}

std::string FollowListText(const FollowList& list) {
  json follows = json::array();
  for (const FollowedSinger& singer : list.singers) {
    follows.push_back({{"uid", singer.uid},
                       {"dir", Utf8OfPath(singer.dir)},
                       {"jobs", singer.jobs},
                       {"tags", singer.tags}});
  }
  // Writes every field, including the default jobs and tags, with a two-space indent and a final
  // line end, so reading it back gives the same list.
  return json{{"follows", follows}}.dump(2) + "\n";
}

}  // namespace singrove::follow
