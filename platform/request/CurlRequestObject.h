#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/net/Transfer.h"
#include "platform/request/BasicRequestObject.h"

namespace singrove {

// The request object on the transfer engine. Each exchange (each Send) is a session of its own,
// so no connection outlives it; the object keeps only its settings.
class CurlRequestObject final : public BasicRequestObject {
 public:
  // A new object; null when libcurl cannot be started.
  static std::unique_ptr<CurlRequestObject> Create();

 private:
  CurlRequestObject() = default;
  bool TakesAddress(std::string_view url) const override;
  std::optional<RequestResponse> Exchange(const RequestSettings& settings,
                                          const OpenedRequest& request,
                                          std::span<const unsigned char> body,
                                          net::TransferResult& outcome) override;
};

}  // namespace singrove
