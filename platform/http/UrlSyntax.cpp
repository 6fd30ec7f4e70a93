/*
 * Checks and splits http and https addresses held as UTF-16 text. ParseHttpUrl refuses any address
 * with a control character or a Unicode space. It then matches the scheme without regard to ASCII
 * case and takes the authority up to the first "/", "?" or "#". It drops any user part before the
 * last "@", splits off an optional port and checks the host with IsAllowedHost. The result is
 * offsets and lengths into the given text, not copies, and it is written out only when every check
 * passes.
 */
#include "platform/http/UrlSyntax.h"

#include <algorithm>

namespace singrove {
namespace {

bool IsAsciiAlpha(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// unreserved and sub-delims of the address syntax: what a registered name may hold besides "%".
bool IsNameCharacter(char16_t c) {
  return IsAsciiAlpha(c) || IsDigit(c) ||
         std::u16string_view(u"-._~!$&'()*+,;=").find(c) != std::u16string_view::npos;
}

// Folds only ASCII letters, so "HTTP" equals "http" while other letters must match exactly.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// True for the characters of Unicode's White_Space property.
bool IsUnicodeSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// A port of 1 to 65535 written in decimal digits.
bool ParsePort(std::u16string_view digits, std::uint16_t& port) {
  // A limit of five digits keeps value far from overflowing in the loop. Leading zeros still
  // count, so "00080" gives 80. "65536" passes this length check and is refused by the range check
  // below.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (char16_t c : digits) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool HoldsUnsafeCharacter(std::u16string_view text) {
  for (char16_t c : text) {
    // Covers the C0 controls, the space itself, DEL and the C1 controls. IsUnicodeSpace adds the
    // other space characters above 0x9F.
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (IsUnicodeSpace(c)) return true;
  }
  return false;
}

bool IsAllowedHost(std::u16string_view host) {
  if (host.empty()) return false;
  // An IP literal needs at least one character between its brackets, and each of those must be a
  // hex digit, ":" or ".". Only the characters are checked, so "[::1]" passes.
  if (host.front() == u'[') {
    if (host.size() < 3 || host.back() != u']') return false;
    for (char16_t c : host.substr(1, host.size() - 2))
      if (!IsHexDigit(c) && c != u':' && c != u'.') return false;
    return true;
  }
  for (std::size_t i = 0; i < host.size(); ++i) {
    const char16_t c = host[i];
    if (c == u'%') {
      // A "%" needs two more characters, both hex digits. For "a%2" (size 3, i = 1), i + 2 = 3
      // reaches the size and the host is refused; "a%20" passes and the loop skips the two digits.
      if (i + 2 >= host.size() || !IsHexDigit(host[i + 1]) || !IsHexDigit(host[i + 2]))
        return false;
      i += 2;
    } else if (!IsNameCharacter(c)) {
      return false;
    }
  }
  return true;
}

bool ParseHttpUrl(std::u16string_view url, UrlComponents& components) {
  if (HoldsUnsafeCharacter(url)) return false;
  // The scheme is everything before the first "://", so the name is compared whole against "http"
  // and "https".
  const std::size_t schemeEnd = url.find(u"://");
  if (schemeEnd == std::u16string_view::npos) return false;
  const std::u16string_view scheme = url.substr(0, schemeEnd);
  UrlComponents parts;
  if (EqualsIgnoringAsciiCase(scheme, u"http")) {
    parts.scheme = kHttpSchemeHttp;
    parts.port = 80;
  } else if (EqualsIgnoringAsciiCase(scheme, u"https")) {
    parts.scheme = kHttpSchemeHttps;
    parts.port = 443;
  } else {
    return false;
  }
  // Counts only the scheme's name: 4 for "http", 5 for "https".
  parts.schemeLength = schemeEnd;

  const std::size_t authorityStart = schemeEnd + 3;
  std::size_t authorityEnd = url.find_first_of(u"/?#", authorityStart);
  if (authorityEnd == std::u16string_view::npos) authorityEnd = url.size();
  std::u16string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
  std::size_t hostStart = authorityStart;
  // The last "@" is used, so a user part that holds "@" stays out of the host. hostStart moves by
  // the same amount, so it stays an offset into the whole url.
  if (const std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    hostStart += at + 1;
    authority.remove_prefix(at + 1);
  }
  // The port follows the last ":" that stands after the closing bracket of an IP literal.
  const std::size_t bracketEnd = authority.rfind(u']');
  // For "[::1]:8080" the bracket is at 4 and the colon at 5, so the port is read. For "[::1]" the
  // last colon (3) stands inside the brackets and is dropped.
  std::size_t colon = authority.rfind(u':');
  if (colon != std::u16string_view::npos && bracketEnd != std::u16string_view::npos &&
      colon < bracketEnd)
    colon = std::u16string_view::npos;
  std::u16string_view host = authority.substr(0, colon);
  // A ":" with nothing after it, as in "host:", keeps the scheme's default port, while the host
  // still ends before the colon.
  if (colon != std::u16string_view::npos && colon + 1 < authority.size() &&
      !ParsePort(authority.substr(colon + 1), parts.port))
    return false;
  if (!IsAllowedHost(host)) return false;
  parts.hostStart = hostStart;
  parts.hostLength = host.size();

  const std::size_t extraStart = std::min(url.find_first_of(u"?#", authorityEnd), url.size());
  parts.pathStart = authorityEnd;
  parts.pathLength = extraStart - authorityEnd;
  parts.extraStart = extraStart;
  parts.extraLength = url.size() - extraStart;
  // The caller's components change only here, so a refused address leaves them as they were.
  components = parts;
  return true;
}

}  // namespace singrove
