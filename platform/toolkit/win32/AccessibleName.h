#pragma once

#include <windows.h>

#include <string>

namespace singrove {

// Gives the control the accessible name that screen readers announce (its Microsoft Active
// Accessibility and UI Automation name) in place of the one the system derives from its text or
// the label before it; for a control whose text is no name (a label that shows a result, a time
// box) or says more than its name ("添加…"). False when the system keeps no such names (Wine).
bool SetAccessibleName(HWND control, const std::wstring& name);

}  // namespace singrove
