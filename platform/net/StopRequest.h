#pragma once

namespace singrove::net {

// True once the program was asked to stop (its main window closed): the engine's loop then ends
// every running transfer as cancelled. The one place where the engine reads that request.
bool ProgramStopRequested();

}  // namespace singrove::net
