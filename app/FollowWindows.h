#pragma once

namespace singrove {

// The follow window of the program, as the main window sees it: one at most. A build without a
// transfer engine (neither libcurl nor WinHTTP) has no sync and no follow window.

// Handler of "关注…": opens the follow window, or brings the open one to the front, or says why
// it cannot.
void OnFollowButton();

// Opens the follow window or brings it to the front; false when this build or its toolkit has no
// follow window.
bool OpenFollowWindow();

// Stops the window's sync, keeping partial downloads, and closes the window: the program ends.
void CloseFollowWindow();

}  // namespace singrove
