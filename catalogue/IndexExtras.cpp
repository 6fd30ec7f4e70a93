#include "catalogue/IndexExtras.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/files/LongPaths.h"

namespace singrove::catalogue {
namespace {

using Json = nlohmann::json;

std::optional<std::int64_t> NumberAt(const Json& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<std::int64_t>();
}

// Takes the keys the line has into extras; the others stay as earlier lines left them.
void TakeLine(const Json& json, IndexExtras& extras) {
  if (const auto seconds = NumberAt(json, "seconds"); seconds && *seconds >= 0) {
    extras.seconds = seconds;
  }
  if (const auto track = NumberAt(json, "track"); track && *track > 0) extras.track = track;
  const auto firstSaved = json.find("firstSaved");
  if (firstSaved != json.end() && firstSaved->is_string()) {
    extras.firstSaved = firstSaved->get<std::string>();
  }
}

}  // namespace

std::map<std::string, IndexExtras> ReadIndexExtras(const std::filesystem::path& indexFile) {
  std::map<std::string, IndexExtras> extras;
  std::ifstream stream(SystemPath(indexFile), std::ios::binary);
  for (std::string line; std::getline(stream, line);) {
    const Json json = Json::parse(line, nullptr, false);
    if (!json.is_object()) continue;
    const auto shareId = json.find("shareId");
    if (shareId == json.end() || !shareId->is_string() || shareId->get<std::string>().empty()) {
      continue;
    }
    TakeLine(json, extras[shareId->get<std::string>()]);
  }
  return extras;
}

}  // namespace singrove::catalogue
