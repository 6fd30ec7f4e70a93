#include "archive/ArchiveRequests.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "fetch/PageRequestHeaders.h"
#include "fetch/RequestObjectHeaders.h"
#include "platform/net/Limits.h"
#include "text/Primitives.h"

namespace singrove::archive {
namespace {

// Every wait of a page fetch, and of the single save's download, in milliseconds.
constexpr int kPageWaitMs = 30000;
constexpr int kAudioWaitMs = 15000;
// A page body is not read beyond this, as in the page fetcher.
constexpr std::uint64_t kMostPageBytes = std::uint64_t{256} << 20;

// The non-empty lines of a header block, each "Name: value" with spaces around both trimmed.
std::vector<std::string> HeaderLines(std::string_view block) {
  std::vector<std::string> lines;
  for (const Text& line : SplitAtDelimiter(block, "\r\n")) {
    const std::size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos) continue;
    lines.push_back(StripSpaces(line.substr(0, colon)) + ": " +
                    StripSpaces(line.substr(colon + 1)));
  }
  return lines;
}

// Keeps libcurl's own header of that name out of a request that does not carry one, as both of
// the window's fetchers do.
void LeaveOut(std::vector<std::string>& lines, std::string_view name) {
  const std::string start = std::string(name) + ":";
  for (const std::string& line : lines) {
    if (line.size() >= start.size() &&
        std::equal(start.begin(), start.end(), line.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return;
    }
  }
  lines.push_back(start);
}

}  // namespace

net::TransferRequest PageRequest(std::string_view url) {
  net::TransferRequest request;
  request.url = std::string(url);
  request.headerLines = HeaderLines(BuildPageRequestHeaders({}, nullptr));
  for (const std::string_view name : {"Accept", "Expect", "Content-Type", "Proxy-Connection"}) {
    LeaveOut(request.headerLines, name);
  }
  request.limits = net::LimitsOfWaits(kPageWaitMs, kPageWaitMs, kPageWaitMs, kPageWaitMs);
  request.limits.bodyLimit = kMostPageBytes;
  request.proxy = std::string();
  return request;
}

net::TransferRequest AudioRequest(std::string_view url) {
  net::TransferRequest request;
  request.url = std::string(url);
  request.headerLines = HeaderLines(CompleteRequestObjectHeaders({}, url));
  for (const std::string_view name : {"Accept", "Expect"}) LeaveOut(request.headerLines, name);
  request.limits = net::LimitsOfWaits(kAudioWaitMs, kAudioWaitMs, kAudioWaitMs, kAudioWaitMs);
  request.verifyPeer = false;
  request.verifyHost = false;
  request.proxy = std::string();
  request.refuseDisputedLength = true;
  return request;
}

}  // namespace singrove::archive
