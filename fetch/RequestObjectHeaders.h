#pragma once

#include <string_view>

#include "text/Text.h"

namespace singrove {

// The header block a request-object fetch hands over: the caller's block with each default line
// it lacks added (Accept, Referer naming url, Accept-Language, User-Agent, Content-Type), each test
// made on the block as the one before left it; lines separated by "\r\n".
Text CompleteRequestObjectHeaders(Text block, std::string_view url);

}  // namespace singrove
