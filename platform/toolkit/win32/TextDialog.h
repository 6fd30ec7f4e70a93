#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace singrove {

// A modal dialog titled title, owned by owner, that asks question above an edit box holding
// proposed, with "确定" and "取消"; the line typed, or nothing when cancelled. font is the
// controls' font (null: the dialog's own).
std::optional<std::wstring> AskLine(HWND owner, const std::wstring& title,
                                    const std::wstring& question, const std::wstring& proposed,
                                    HFONT font);

}  // namespace singrove
