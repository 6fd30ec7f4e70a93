#pragma once

#include <windows.h>

#include <string>

namespace singrove {

// Gives the control the accessible name that screen readers announce (its Microsoft Active
// Accessibility and UI Automation name, through the system's annotation of standard controls) in
// place of the one the system derives from its text or the label before it; for a control whose
// text is no name (a list view, an edit box, a label that shows a result, a time box) or says more
// than its name ("添加…"). Its text, place and size stay as they are. False when the system keeps
// no such names (Wine does not).
bool SetAccessibleName(HWND control, const std::wstring& name);

// The name assistive technology reads for control, as a screen reader asks for it; empty when the
// system gives none.
std::wstring AccessibleNameOf(HWND control);

}  // namespace singrove
