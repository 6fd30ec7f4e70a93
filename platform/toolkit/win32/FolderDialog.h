#pragma once

#include <windows.h>

#include <string>

namespace singrove {

// The folder the user picks in the system's folder dialog titled title, starting in start (or the
// nearest folder above it that exists); empty when the dialog is cancelled.
std::wstring PickFolder(HWND owner, const std::wstring& start, const std::wstring& title);

}  // namespace singrove
