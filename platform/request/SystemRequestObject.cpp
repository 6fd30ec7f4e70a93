#include "platform/request/CurlRequestObject.h"

namespace singrove {

// On Linux the system's request object is the one on libcurl.
std::unique_ptr<RequestObject> CreateSystemRequestObject() { return CurlRequestObject::Create(); }

}  // namespace singrove
