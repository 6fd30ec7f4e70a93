#pragma once

#include <string>

namespace singrove {

// The archive windows of the program, as the main window sees them. A build without a transfer
// engine (neither libcurl nor WinHTTP) has no archive engine and no archive window.

// Opens the archive window for uid (digits and the minus sign), or brings an open one to the
// front; false when this build or its toolkit has no archive window.
bool OpenArchiveWindow(const std::string& uid);

// Stops every archive run, keeping partial downloads, and closes every archive window.
void CloseArchiveWindows();

}  // namespace singrove
