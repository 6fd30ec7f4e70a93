#include "text/Gbk.h"

#include "platform/codepage/Utf8Text.h"

namespace singrove {

Text Gbk(std::string_view utf8) { return ConvertUtf8ToGbk(utf8); }

std::string GbkToUtf8(std::string_view gbk) { return ConvertGbkToUtf8(gbk); }

}  // namespace singrove
