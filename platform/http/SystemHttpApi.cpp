#include "platform/http/HttpApi.h"

namespace singrove {

// On Linux the system's HTTP layer is the one on libcurl.
HttpApi& SystemHttpApi() { return CurlHttpApi(); }

}  // namespace singrove
