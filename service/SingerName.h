#pragma once

#include <string>
#include <string_view>

#include "text/Text.h"

namespace singrove {

// The singer's name from the profile page's title (GBK), as the service titles a profile page
// "NAME的主页 - Singrove": the title without a final " - Singrove", then without a final "的主页";
// the uid when that leaves nothing.
Text SingerName(std::string_view profileTitle, std::string_view uid);

// The same name for a profile title held in UTF-8, in UTF-8.
std::string SingerNameUtf8(std::string_view profileTitle, std::string_view uid);

}  // namespace singrove
