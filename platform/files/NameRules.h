#pragma once

#include <filesystem>
#include <string>

namespace singrove {

// What the system's file names cannot hold, for the stems made from titles (FileNames.cpp); each
// backend has its own.

// True for an ASCII byte that no file name may hold; a title's such bytes become "_".
bool IsUnsafeNameByte(unsigned char byte);

// A UTF-8 stem as the system takes it as the start of a file name, an extension after it: it may
// change what a name cannot be. Empty stays empty.
std::string SystemSafeStem(std::string stem);

// A path as the system compares names: as it is on Linux, its letter case folded on Windows.
std::string ComparablePath(const std::filesystem::path& path);

}  // namespace singrove
