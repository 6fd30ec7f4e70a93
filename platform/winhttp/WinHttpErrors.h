#pragma once

#include <windows.h>

#include "platform/net/Transfer.h"

namespace singrove::win32 {

// What a WinHTTP call's error (GetLastError after it failed) means in the transfer engine's terms.
// The one place where WinHTTP's errors are read, for the request object and the engine alike.
net::TransferOutcome OutcomeOfWinHttpError(DWORD error);

}  // namespace singrove::win32
