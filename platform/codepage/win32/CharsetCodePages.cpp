/*
 * Maps a character-set name, as a web page declares it, to the Windows code page that decodes it.
 * The name is lower-cased and then compared in a linear scan of a fixed table, so matching is
 * exact apart from letter case: "UTF-8" finds 65001, but " utf-8" or "utf_8" finds nothing. Many
 * aliases share one code page; for example, "gb2312" and "x-gbk" both give 936.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "platform/codepage/win32/WindowsCodePages.h"

namespace singrove::win32 {
namespace {

// The character-set names that pages declare, with the system code page of each. A table rather
// than MLang: the same answer on every Windows version and under Wine, and no COM in the fetch.
constexpr std::pair<std::string_view, unsigned> kCharsets[] = {
    {"utf-8", 65001},         {"utf8", 65001},          {"unicode-1-1-utf-8", 65001},
    {"utf-16", 1202},         {"utf-16le", 1200},       {"utf-16be", 1201},
    {"unicode", 1200},        {"gbk", 936},             {"gb2312", 936},
    {"cp936", 936},           {"windows-936", 936},     {"x-gbk", 936},
    {"gb_2312-80", 936},      {"csgb2312", 936},        {"chinese", 936},
    {"gb18030", 54936},       {"hz-gb-2312", 52936},    {"big5", 950},
    {"cp950", 950},           {"big5-hkscs", 950},      {"x-x-big5", 950},
    {"shift_jis", 932},       {"shift-jis", 932},       {"sjis", 932},
    {"x-sjis", 932},          {"windows-31j", 932},     {"cp932", 932},
    {"ms_kanji", 932},        {"euc-jp", 20932},        {"iso-2022-jp", 50220},
    {"euc-kr", 949},          {"ks_c_5601-1987", 949},  {"cp949", 949},
    {"windows-874", 874},     {"tis-620", 874},         {"us-ascii", 20127},
    {"ascii", 20127},         {"iso-8859-1", 28591},    {"latin1", 28591},
    {"iso-8859-2", 28592},    {"iso-8859-3", 28593},    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},    {"iso-8859-6", 28596},    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},    {"iso-8859-9", 28599},    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},   {"windows-1250", 1250},   {"windows-1251", 1251},
    {"windows-1252", 1252},   {"windows-1253", 1253},   {"windows-1254", 1254},
    {"windows-1255", 1255},   {"windows-1256", 1256},   {"koi8-r", 20866},
    {"koi8-u", 21866},
};

}  // namespace

// Gives the first entry whose name equals the lowered input. An empty name matches no entry and
// gives std::nullopt.
std::optional<unsigned> CodePageOfCharset(std::string_view name) {
  // Each byte passes through unsigned char because std::tolower is undefined for negative char
  // values other than EOF.
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [charset, codePage] : kCharsets) {
    if (charset == lower) return codePage;
  }
  return std::nullopt;
}

}  // namespace singrove::win32
