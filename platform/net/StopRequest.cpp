#include "platform/net/StopRequest.h"

namespace singrove::net {

// The process-wide stop request belongs to the event layer (platform/events), which does not
// offer one yet: until it does, nothing asks the engine to stop.
bool ProgramStopRequested() {
  return false;
}

}  // namespace singrove::net
