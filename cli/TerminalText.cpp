#include "cli/TerminalText.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/codepage/Utf8Text.h"
#include "text/Gbk.h"

namespace singrove {

std::string TerminalText(std::string_view gbk) {
  return GbkToUtf8(gbk);
}

bool ArgumentText(std::string_view utf8, Text* text) {
  // GBK lacks a character exactly when the way back does not give the argument again; invalid
  // UTF-8 fails the same way, since its replacement has no GBK form.
  Text converted = Gbk(utf8);
  if (GbkToUtf8(converted) != utf8) return false;
  *text = std::move(converted);
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  return ReplaceInvalidUtf8(bytes);
}

std::string JsonString(std::string_view utf8) {
  return nlohmann::json(std::string(utf8))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace singrove
