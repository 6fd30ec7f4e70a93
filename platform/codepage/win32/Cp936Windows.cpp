// Code page 936 on the system's own converters.
#include <windows.h>

#include <algorithm>

#include "platform/codepage/Cp936.h"
#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove {
namespace {

// WC_COMPOSITECHECK asks WideCharToMultiByte to join a base character and a following combining
// mark into a precomposed character where one exists. Without the option, no flags are passed.
DWORD FlagsOf(const WideToGbkOptions& options) {
  return options.compositeCheck ? WC_COMPOSITECHECK : 0;
}

// Copies converted into target, or measures when target is empty; 0 when it does not fit.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& converted, std::span<Unit> target) {
  // 0 stands alike for empty input, a conversion the system refused and a target too small.
  if (converted.empty()) return 0;
  if (target.empty()) return static_cast<int>(converted.size());
  if (target.size() < converted.size()) return 0;
  std::copy(converted.begin(), converted.end(), target.begin());
  return static_cast<int>(converted.size());
}

}  // namespace

// A caller that measures first and then fills makes two calls, so the text is decoded twice.
int GbkToWide(std::string_view gbk, std::span<char16_t> target) {
  return Deliver(win32::DecodeCodePage(win32::kCodePageGbk, gbk), target);
}

int WideToGbk(std::u16string_view wide, std::span<char> target, const WideToGbkOptions& options) {
  return Deliver(win32::EncodeCodePage(win32::kCodePageGbk, wide, FlagsOf(options)), target);
}

std::u16string GbkToUtf16(std::string_view gbk) {
  return win32::DecodeCodePage(win32::kCodePageGbk, gbk);
}

std::string Utf16ToGbk(std::u16string_view wide, const WideToGbkOptions& options) {
  return win32::EncodeCodePage(win32::kCodePageGbk, wide, FlagsOf(options));
}

}  // namespace singrove
