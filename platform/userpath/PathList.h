#pragma once

#include <string>
#include <string_view>

namespace singrove::userpath {

// Two entries name the same folder when they are equal but for surrounding quotes, trailing
// backslashes and the case of ASCII letters.

// The ';'-separated list with folder appended as its last entry (before a trailing ';', which
// stays last); the list unchanged when an entry already names folder (or folder is empty). Every
// other character of the list stays as it was, so that WithoutPathEntry gives the list back.
std::wstring WithPathEntry(std::wstring_view list, std::wstring_view folder);

// The list without the entries that name folder (each with its separator); every other entry,
// empty ones and a trailing ';' included, stays as it was.
std::wstring WithoutPathEntry(std::wstring_view list, std::wstring_view folder);

}  // namespace singrove::userpath
