#pragma once

#include <functional>

namespace singrove {

// Lets the window toolkit handle the events already queued, then returns without waiting.
// The text and network layers call this wherever a long task must keep the window alive;
// it does nothing until a toolkit has installed its handler, and nothing on any thread but the one
// that installed it.
void ProcessPendingEvents();

// Installs the toolkit's handler for ProcessPendingEvents; an empty function removes it.
void InstallEventHook(std::function<void()> hook);

// Asks whatever runs to end at once: set when the main window closes. The network waits then end
// their transfer as failed, delays return and the flows stop. It holds for the rest of the
// process, until ClearStopRequest (a new main window).
void RequestStop();
// True once a stop was requested.
bool StopRequested();
// Forgets a stop request.
void ClearStopRequest();

}  // namespace singrove
