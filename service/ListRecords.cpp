#include "service/ListRecords.h"

#include <cstdint>
#include <optional>
#include <string>

#include "service/Markers.h"
#include "text/Gbk.h"
#include "text/Primitives.h"

namespace singrove {
namespace {

bool IsLeadByte(char c) {
  return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE;
}

// The number of bytes of the character at `at`: two for a GBK lead byte with a byte after it.
std::size_t CharacterSize(std::string_view text, std::size_t at) {
  return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// The innermost objects of a JSON text, "{" to "}" with both, in the order they close (which is
// the order of the text, as none holds another). Braces inside strings do not count.
std::vector<std::string_view> InnermostObjects(std::string_view page) {
  std::vector<std::string_view> objects;
  std::optional<std::size_t> open;  // the "{" of an object that holds no object so far
  bool inString = false;
  for (std::size_t at = 0; at < page.size(); at += CharacterSize(page, at)) {
    const char c = page[at];
    if (inString) {
      if (c == '\\') {
        ++at;  // the escaped character, whatever it is
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      open = at;
    } else if (c == '}' && open) {
      objects.push_back(page.substr(*open, at - *open + 1));
      open.reset();
    }
  }
  return objects;
}

// Where the value of a field begins: just after the first occurrence of the marker (letter case
// ignored) that is preceded by a quote, so that it names the whole key.
std::optional<std::size_t> ValueStart(std::string_view record, std::string_view marker) {
  for (int from = 1;;) {
    const int found = LocateText(record, marker, from, true);
    if (found < 1) return std::nullopt;
    const auto at = static_cast<std::size_t>(found - 1);
    if (at > 0 && record[at - 1] == '"') return at + marker.size();
    from = found + 1;
  }
}

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The four hex digits at `at` as a number, or nothing.
std::optional<std::uint32_t> HexUnit(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Decodes the \u escape at text[at] (at the "u") into out, a surrogate pair as one character;
// returns the index of its last byte, or nothing when it is no escape.
std::optional<std::size_t> DecodeUnicodeEscape(std::string_view text, std::size_t at, Text& out) {
  const std::optional<std::uint32_t> unit = HexUnit(text, at + 1);
  if (!unit) return std::nullopt;
  std::uint32_t code = *unit;
  std::size_t last = at + 4;
  if (code >= 0xD800 && code <= 0xDBFF && text.substr(last + 1, 2) == "\\u") {
    const std::optional<std::uint32_t> low = HexUnit(text, last + 3);
    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
      last += 6;
    }
  }
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
  std::string utf8;
  AppendUtf8(code, utf8);
  out += Gbk(utf8);
  return last;
}

// The JSON string that starts at `at` (after its opening quote), its escapes decoded, up to the
// closing quote or the end of the record.
Text StringValue(std::string_view record, std::size_t at) {
  Text value;
  while (at < record.size() && record[at] != '"') {
    const std::size_t size = CharacterSize(record, at);
    if (record[at] != '\\' || at + 1 >= record.size()) {
      value.append(record.substr(at, size));
      at += size;
      continue;
    }
    const char escaped = record[at + 1];
    static constexpr std::string_view kFrom = "\"\\/bfnrt";
    static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
    if (const std::size_t k = kFrom.find(escaped); k != std::string_view::npos) {
      value += kTo[k];
      at += 2;
    } else if (escaped == 'u') {
      const std::optional<std::size_t> last = DecodeUnicodeEscape(record, at + 1, value);
      if (!last) value += 'u';
      at = last ? *last + 1 : at + 2;
    } else {
      at += 1;  // an unknown escape keeps the character it escapes
    }
  }
  return value;
}

Text StringField(std::string_view record, std::string_view marker) {
  const std::optional<std::size_t> start = ValueStart(record, marker);
  return start ? StringValue(record, *start) : Text();
}

// A number field: the digits up to the next "," or "}"; 0 when the record has none.
int NumberField(std::string_view record, std::string_view marker) {
  const std::optional<std::size_t> start = ValueStart(record, marker);
  if (!start) return 0;
  const std::string_view rest = record.substr(*start);
  return ParseInteger(rest.substr(0, rest.find_first_of(",}")));
}

}  // namespace

std::vector<ListRecord> ReadListRecords(std::string_view page) {
  std::vector<ListRecord> records;
  for (const std::string_view object : InnermostObjects(page)) {
    ListRecord record;
    record.shareId = StringField(object, kListShareIdMarkers.left);
    if (record.shareId.empty()) continue;
    record.title = StringField(object, kListTitleMarkers.left);
    record.comments = NumberField(object, kListCommentsMarkers.left);
    record.plays = NumberField(object, kListPlaysMarkers.left);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace singrove
