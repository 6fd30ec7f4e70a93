#include "platform/files/NameRules.h"

namespace singrove {

// A Linux name holds any byte but "/" and NUL; control characters, DEL and "\" are left out too,
// since they make the name hard to type and to show, and "\" separates folders elsewhere.
bool IsUnsafeNameByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\';
}

std::string SystemSafeStem(std::string stem) {
  return stem;
}

std::string ComparablePath(const std::filesystem::path& path) {
  return path.native();
}

}  // namespace singrove
