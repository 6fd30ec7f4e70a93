#include "platform/codepage/Utf8Text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <limits>

namespace singrove {
namespace {

// The text converted from one ICU charset to another; "" when ICU cannot convert it.
std::string Convert(const char* to, const char* from, std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  const auto sourceLength = static_cast<int32_t>(text.size());
  const int32_t needed = ucnv_convert(to, from, nullptr, 0, text.data(), sourceLength, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  std::string result(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  ucnv_convert(to, from, result.data(), needed, text.data(), sourceLength, &status);
  if (U_FAILURE(status)) return {};
  return result;
}

}  // namespace

std::string ConvertUtf8ToGbk(std::string_view utf8) {
  return Convert("GBK", "UTF-8", utf8);
}

std::string ConvertGbkToUtf8(std::string_view gbk) {
  return Convert("UTF-8", "GBK", gbk);
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
  if (bytes.empty() ||
      bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    return {};
  }
  const auto length = static_cast<int32_t>(bytes.size());
  constexpr UChar32 kReplacement = 0xFFFD;
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8WithSub(nullptr, 0, &units, bytes.data(), length, kReplacement, nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), units, nullptr, bytes.data(), length, kReplacement, nullptr,
                       &status);
  if (U_FAILURE(status)) return {};
  int32_t needed = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &needed, wide.data(), units, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  std::string result(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), needed, nullptr, wide.data(), units, &status);
  return U_FAILURE(status) ? std::string() : result;
}

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
      .foldCase()
      .toUTF8String(folded);
  return folded;
}

}  // namespace singrove
