#pragma once

#include <windows.h>

#include <string>

namespace singrove {

// Gives control the name that assistive technology (UI Automation and MSAA clients, through the
// system's annotation of standard controls) reports for it, in place of the one Windows derives
// from its text or from the label before it; its text, place and size stay as they are. False
// where the system keeps no such names (Wine does not).
bool SetAccessibleName(HWND control, const std::wstring& name);

// The name assistive technology reads for control, as a screen reader asks for it; empty when the
// system gives none.
std::wstring AccessibleNameOf(HWND control);

}  // namespace singrove
