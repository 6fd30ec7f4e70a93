#include "platform/codepage/Utf8Text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <limits>

#include "platform/codepage/IcuConverter.h"

namespace singrove {
namespace {

constexpr std::size_t kKeptSpare = 4096;

// The text converted by ICU from the source converter's charset to the target's; "" when ICU
// cannot convert it. The converters are reset first: nothing of an earlier text carries over.
std::string Convert(const IcuConverter& to, const IcuConverter& from, std::string_view text) {
  if (text.empty() || !to || !from) return {};
  // A byte of the source becomes at most three of the target in the charsets converted here; a
  // conversion that needs more starts over with more room.
  for (std::size_t room = text.size() * 3 + 16;; room *= 2) {
    std::string result(room, '\0');
    char* target = result.data();
    const char* source = text.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(to.get(), from.get(), &target, result.data() + room, &source,
                   text.data() + text.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) return {};
    result.resize(static_cast<std::size_t>(target - result.data()));
    if (room > kKeptSpare) result.shrink_to_fit();  // a long text keeps no spare room
    return result;
  }
}

// This thread's converters of GBK and UTF-8: opening one costs more than a short conversion.
const IcuConverter& GbkConverter() {
  thread_local const IcuConverter converter("GBK");
  return converter;
}

const IcuConverter& Utf8Converter() {
  thread_local const IcuConverter converter("UTF-8");
  return converter;
}

}  // namespace

std::string ConvertUtf8ToGbk(std::string_view utf8) {
  return Convert(GbkConverter(), Utf8Converter(), utf8);
}

std::string ConvertGbkToUtf8(std::string_view gbk) {
  return Convert(Utf8Converter(), GbkConverter(), gbk);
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
  int32_t substitutions = 0;
  u_strFromUTF8WithSub(nullptr, 0, &units, bytes.data(), length, kReplacement, &substitutions,
                       &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  if (substitutions == 0) return std::string(bytes);  // valid already: the way back gives it again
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
