#include "service/SingerName.h"

#include "text/Gbk.h"

namespace singrove {
namespace {

// True when a GBK character starts at offset: a suffix that starts inside a two-byte character
// is no suffix of the text.
bool StartsCharacter(std::string_view text, std::size_t offset) {
  std::size_t at = 0;
  while (at < offset) at += static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
  return at == offset;
}

std::string_view WithoutSuffix(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix) || !StartsCharacter(text, text.size() - suffix.size())) return text;
  return text.substr(0, text.size() - suffix.size());
}

}  // namespace

Text SingerName(std::string_view profileTitle, std::string_view uid) {
  static const Text kProfileSuffix = Gbk("的主页");
  const std::string_view name =
      WithoutSuffix(WithoutSuffix(profileTitle, " - Singrove"), kProfileSuffix);
  return Text(name.empty() ? uid : name);
}

std::string SingerNameUtf8(std::string_view profileTitle, std::string_view uid) {
  return GbkToUtf8(SingerName(Gbk(profileTitle), uid));
}

}  // namespace singrove
