#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Transfer.h"

namespace singrove::net {

// How every backend of the engine reads a response: the same rules, whatever reads the wire.

// The text without the spaces and tabs around it.
std::string_view Trimmed(std::string_view text);

// The status code of a status line "HTTP/x.y nnn reason"; 0 when it has none.
int StatusCodeOf(std::string_view statusLine);

// A head from a status line and the header lines after it, each ended by CR LF (a final empty
// line, which ends the head, is left out).
ResponseHead HeadOf(std::string_view statusLine, std::string_view headerLines);

// The whole number that a Content-Length value names; nothing for anything else.
std::optional<std::uint64_t> LengthOf(std::string_view value);

// False when a header line is a Content-Length whose values (one, or several joined by commas)
// differ from each other or from the first one seen in this head, kept in announced.
bool AgreesOnLength(std::string_view line, std::optional<std::string>& announced);

// What an answer to a request for the rest of held bytes ("Range: bytes=heldBytes-") means.
enum class ResumeAnswer {
  kAppend,     // a 206 from heldBytes, with the validator unchanged: the body continues them
  kStartOver,  // a whole body (200, or any other answer): the held bytes go
  kAskWhole,   // a 416, a 206 from elsewhere or of a changed validator: ask again without Range
};
ResumeAnswer JudgeResume(const ResponseHead& head, std::uint64_t heldBytes,
                         std::string_view validator);

}  // namespace singrove::net
