/*
 * Holds one process-wide factory that CreateRequestObject uses when one is installed; an empty one
 * falls back to the system's request object.
 */
#include "platform/request/RequestObject.h"

#include <utility>

namespace singrove {
namespace {

RequestObjectFactory& InstalledFactory() {
  // A function-local static, so it exists on first use, even from another file's static setup.
  static RequestObjectFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<RequestObject> CreateRequestObject() {
  if (const auto& factory = InstalledFactory()) return factory();
  return CreateSystemRequestObject();
}

void InstallRequestObjectFactory(RequestObjectFactory factory) {
  InstalledFactory() = std::move(factory);
}

}  // namespace singrove
