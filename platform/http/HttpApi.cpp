/*
 * Keeps, per thread, the layer that calls go to; each ScopedHttpApi saves the previous override
 * and restores it, so scopes nest.
 */
#include "platform/http/HttpApi.h"

namespace singrove {
namespace {

thread_local HttpApi* gHttpApiOverride = nullptr;

}  // namespace

HttpApi& CurrentHttpApi() {
  return gHttpApiOverride ? *gHttpApiOverride : SystemHttpApi();
}

ScopedHttpApi::ScopedHttpApi(HttpApi* api) : previous_(gHttpApiOverride) {
  gHttpApiOverride = api;
}

ScopedHttpApi::~ScopedHttpApi() {
  gHttpApiOverride = previous_;
}

}  // namespace singrove
