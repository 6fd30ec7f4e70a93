// The engine's address check on WinHTTP's own reading of an address.
#include <windows.h>
#include <winhttp.h>

#include "platform/net/WebAddress.h"
#include "platform/net/winhttp/WebTarget.h"
#include "platform/winhttp/WideText.h"

namespace singrove::net {

namespace winhttp {

// Splits an address with WinHTTP's own parser, then applies stricter checks of its own; any
// failure gives nullopt.
std::optional<WebTarget> CrackWebAddress(std::string_view url) {
  // The explicit length of 5 keeps the NUL in the set, so an address holding a NUL, CR, LF, space
  // or tab is refused before cracking.
  if (url.find_first_of(std::string_view("\r\n\0 \t", 5)) != std::string_view::npos) return {};
  const std::wstring address = win32::WideFromBytes(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Nonzero lengths with null pointers make WinHttpCrackUrl point the parts into address rather
  // than copy them.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  // An empty address gives nullopt without calling WinHTTP.
  if (address.empty() ||
      !WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts))
    return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return std::nullopt;
  WebTarget target;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  // An IP literal must close its bracket; a host holds none of the characters that end it.
  if (target.host.empty() || target.host.find_first_of(L"/?#@") != std::wstring::npos ||
      (target.host.front() == L'[') != (target.host.back() == L']'))
    return std::nullopt;
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (parts.dwUrlPathLength > 0) target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.dwExtraInfoLength > 0)
    target.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // Cuts at the first '#'; with none, find gives npos and the min keeps the whole object.
  target.object.resize(std::min(target.object.size(), target.object.find(L'#')));
  if (target.object.empty() || target.object.front() != L'/') target.object.insert(0, L"/");
  return target;
}

}  // namespace winhttp

bool IsWebAddress(std::string_view url) {
  return winhttp::CrackWebAddress(url).has_value();
}

}  // namespace singrove::net
