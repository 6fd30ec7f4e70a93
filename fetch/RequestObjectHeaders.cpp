/*
 * Fills in a caller's request header block with default lines for a request-object fetch. Each
 * default is added only when its header name is missing from the block as the earlier additions
 * left it.
 */
#include "fetch/RequestObjectHeaders.h"

#include "text/Primitives.h"

namespace singrove {
namespace {

constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

bool Contains(std::string_view text, std::string_view needle) {
  return LocateText(text, needle) > 0;
}

}  // namespace

Text CompleteRequestObjectHeaders(Text block, std::string_view url) {
  if (!Contains(block, "Accept:")) block += block.empty() ? "Accept: */*" : "\r\nAccept: */*";
  if (!Contains(block, "Referer:")) block.append("\r\nReferer: ").append(url);
  if (!Contains(block, "Accept-Language:")) block += "\r\nAccept-Language: zh-cn";
  if (!Contains(block, "User-Agent:")) block.append("\r\nUser-Agent: ").append(kUserAgent);
  if (!Contains(block, "Content-Type:")) {
    block += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  return block;
}

}  // namespace singrove
