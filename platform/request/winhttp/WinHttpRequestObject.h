#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/net/Transfer.h"
#include "platform/request/BasicRequestObject.h"

namespace singrove {

// The request object on the system's WinHTTP, member for member what the system's own
// request object does. Each Send is one WinHTTP session: no connection outlives it. The waits run
// off the calling thread, which handles the window's events meanwhile; the body reaches the sink
// on the calling thread.
class WinHttpRequestObject final : public BasicRequestObject {
 private:
  bool TakesAddress(std::string_view url) const override;
  std::optional<RequestResponse> Exchange(const RequestSettings& settings,
                                          const OpenedRequest& request,
                                          std::span<const unsigned char> body,
                                          net::TransferResult& outcome) override;
};

}  // namespace singrove
