/*
 * Holds the response-reading rules that the backends share, none keeping state of their own.
 * JudgeResume finds Content-Range and the validator's header through ResponseHead::Header, and
 * reads the range's start with RangeStart, which is built on Trimmed and LengthOf. AgreesOnLength
 * carries the first Content-Length value across the lines of one head in the caller's announced.
 */
#include "platform/net/ResponseRules.h"

#include <limits>

#include "platform/net/HeaderNames.h"

namespace singrove::net {
namespace {

// The first byte of a "Content-Range: bytes first-last/total" value; nothing when it has none.
std::optional<std::uint64_t> RangeStart(std::string_view value) {
  // For "bytes 100-199/500", the prefix goes and "100" before the dash gives 100. The prefix must
  // match exactly, lower case with one space.
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  value = Trimmed(value);
  const std::size_t dash = value.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return LengthOf(value.substr(0, dash));
}

// True for a validator that is an entity tag ("..." or W/"...") rather than a date.
bool IsEntityTag(std::string_view validator) {
  return validator.starts_with('"') || validator.starts_with("W/");
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int StatusCodeOf(std::string_view statusLine) {
  const std::size_t space = statusLine.find(' ');
  // A status line needs three characters after its first space: in "HTTP/1.1 200 OK" the space is
  // at 8, and "200" gives 200.
  if (space == std::string_view::npos || statusLine.size() < space + 4) return 0;
  int code = 0;
  for (char c : statusLine.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

ResponseHead HeadOf(std::string_view statusLine, std::string_view headerLines) {
  while (headerLines.ends_with("\r\n\r\n")) headerLines.remove_suffix(2);
  if (headerLines == "\r\n") headerLines = {};
  return ResponseHead{StatusCodeOf(statusLine), std::string(statusLine), std::string(headerLines)};
}

std::optional<std::uint64_t> LengthOf(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    // The guard refuses a digit whenever number times ten plus nine could pass the 64-bit maximum.
    if (number > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return number;
}

bool AgreesOnLength(std::string_view line, std::optional<std::string>& announced) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos ||
      !SameHeaderName(Trimmed(line.substr(0, colon)), "Content-Length"))
    return true;
  std::string_view values = line.substr(colon + 1);
  for (;;) {
    const std::size_t comma = values.find(',');
    const std::string_view value = Trimmed(values.substr(0, comma));
    // The first value in the head sets announced. The comparison is by text, so "10, 10" agrees,
    // while "10, 12", or "010" after "10", does not.
    if (!announced) announced = value;
    if (value != *announced) return false;
    if (comma == std::string_view::npos) return true;
    values.remove_prefix(comma + 1);
  }
}

ResumeAnswer JudgeResume(const ResponseHead& head, std::uint64_t heldBytes,
                         std::string_view validator) {
  if (head.status == 416) return ResumeAnswer::kAskWhole;
  if (head.status != 206) return ResumeAnswer::kStartOver;
  const std::optional<std::string> range = head.Header("Content-Range");
  // A missing or unreadable Content-Range gives nothing, which never equals heldBytes, so the
  // whole body is asked for.
  if (!range || RangeStart(*range) != heldBytes) return ResumeAnswer::kAskWhole;
  if (validator.empty()) return ResumeAnswer::kAppend;
  const std::optional<std::string> now =
      head.Header(IsEntityTag(validator) ? "ETag" : "Last-Modified");
  // A missing ETag or Last-Modified in the answer counts as unchanged, and the body is appended.
  return !now || *now == validator ? ResumeAnswer::kAppend : ResumeAnswer::kAskWhole;
}

}  // namespace singrove::net
