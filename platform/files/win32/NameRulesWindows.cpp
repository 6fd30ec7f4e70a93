// What a Windows file name cannot hold: the characters \ / : * ? " < > | and control characters,
// and the names of devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), which open the device
// whatever extension follows them. A dot or space at the end of a name would be dropped by the
// system, but a stem never ends a name: its extension follows, so the stem keeps them (and the
// names stay those the Linux program gives).
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/codepage/Utf8Text.h"
#include "platform/files/FileNames.h"
#include "platform/files/NameRules.h"

namespace singrove {
namespace {

constexpr std::string_view kUnsafeCharacters = "\\/:*?\"<>|";

constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};
// The digits that follow COM and LPT in a device's name: 1 to 9, and the superscripts ¹ ² ³.
constexpr std::array<std::string_view, 12> kDeviceDigits = {"1", "2", "3", "4", "5", "6",
                                                            "7", "8", "9", "¹", "²", "³"};

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return upper(x) == upper(y);
  });
}

bool IsDeviceName(std::string_view base) {
  // The system ignores spaces before the extension: "CON .txt" is CON too.
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const std::string_view device : kDevices) {
    if (SameLetters(base, device)) return true;
  }
  if (base.size() < 4) return false;
  for (const std::string_view device : kNumberedDevices) {
    if (!SameLetters(base.substr(0, 3), device)) continue;
    for (const std::string_view digit : kDeviceDigits) {
      if (base.substr(3) == digit) return true;
    }
  }
  return false;
}

}  // namespace

bool IsUnsafeNameByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F ||
         kUnsafeCharacters.find(static_cast<char>(byte)) != std::string_view::npos;
}

std::string SystemSafeStem(std::string stem) {
  // A device name before the first dot gets a "_" after it: "CON.txt" becomes "CON_.txt".
  const std::size_t dot = std::min(stem.find('.'), stem.size());
  if (IsDeviceName(std::string_view(stem).substr(0, dot))) stem.insert(dot, "_");
  return stem;
}

std::string ComparablePath(const std::filesystem::path& path) {
  return FoldCase(Utf8OfPath(path));
}

}  // namespace singrove
