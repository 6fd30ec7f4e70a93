#include "cli/TerminalText.h"

#include <cstdio>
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

std::string ValidUtf8(std::string_view bytes) { return ReplaceInvalidUtf8(bytes); }

std::string JsonString(std::string_view utf8) {
  std::string quoted = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace singrove
