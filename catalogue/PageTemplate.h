#pragma once

#include <string>
#include <string_view>

namespace singrove::catalogue {

// The start of the element that marks a page as made by this program.
inline constexpr std::string_view kPageMark = "<meta name=\"generator\" content=\"Singrove";

// The folder's page: one self-contained HTML document (its styles, script and the given data
// inside; it asks for nothing over the network) that shows the data as a table with a search box,
// sorting and a player. dataJson must be PageDataJson's.
std::string PageHtml(std::string_view dataJson);

}  // namespace singrove::catalogue
