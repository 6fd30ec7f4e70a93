// The HTTP layer on the system's WinHTTP: each call is the WinHTTP call of the same name. The
// calls that wait on the network run off the window's thread, which handles its events meanwhile;
// a stop of the program ends a waiting call at once (its handle closed), and later ones fail
// without waiting.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/HttpApi.h"
#include "platform/http/UrlSyntax.h"
#include "platform/winhttp/BlockingCall.h"
#include "platform/winhttp/WinHttpHandle.h"

namespace singrove {
namespace {

using win32::CallUnlessStopped;
using win32::SystemString;

// A WinHTTP handle handed out as a handle of this layer.
class WinHttpObject final : public HttpObject {
 public:
  explicit WinHttpObject(HINTERNET handle) : handle_(handle) {}
  HINTERNET get() const { return handle_.get(); }
  // Closes the handle before its owner does: a stop ends the call waiting on it.
  void Abort() { handle_.Close(); }

 private:
  win32::WinHttpHandle handle_;
};

HINTERNET Native(HttpHandle handle) {
  const auto* object = dynamic_cast<WinHttpObject*>(handle);
  return object == nullptr ? nullptr : object->get();
}

// Runs a waiting call on the handle as CallUnlessStopped does; a stop closes the handle.
bool CallOn(HttpHandle handle, std::function<bool(HINTERNET)> call) {
  auto* object = dynamic_cast<WinHttpObject*>(handle);
  if (object == nullptr) return false;
  return CallUnlessStopped([native = object->get(), call = std::move(call)] { return call(native); },
                           [object] { object->Abort(); });
}

HttpHandle Wrap(HINTERNET handle) {
  return handle == nullptr ? nullptr : new WinHttpObject(handle);
}

// WinHTTP waits without limit for 0; below 0 it refuses.
int SystemTimeout(int ms) { return ms < 0 ? 0 : ms; }

class WinHttpApi final : public HttpApi {
 public:
  bool CheckPlatform() override { return WinHttpCheckPlatform() != FALSE; }

  // The address must pass the program's own check (no spaces or control characters, an allowed
  // host) as on every system; WinHTTP then says where its parts lie.
  bool CrackUrl(std::u16string_view url, UrlComponents& components) override {
    UrlComponents checked;
    if (!ParseHttpUrl(url, checked)) return false;
    const std::wstring address = SystemString(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
      return false;
    }
    const auto at = [&](const wchar_t* part) {
      return part == nullptr ? std::size_t{0} : static_cast<std::size_t>(part - address.c_str());
    };
    components.scheme = parts.nScheme == INTERNET_SCHEME_HTTPS ? kHttpSchemeHttps : kHttpSchemeHttp;
    components.port = parts.nPort;
    components.schemeStart = at(parts.lpszScheme);
    components.schemeLength = parts.dwSchemeLength;
    components.hostStart = at(parts.lpszHostName);
    components.hostLength = parts.dwHostNameLength;
    components.pathStart = at(parts.lpszUrlPath);
    components.pathLength = parts.dwUrlPathLength;
    components.extraStart = at(parts.lpszExtraInfo);
    components.extraLength = parts.dwExtraInfoLength;
    return true;
  }

  HttpHandle Open(std::uint32_t accessType, std::u16string_view proxyName) override {
    const std::wstring proxy = SystemString(proxyName);
    return Wrap(WinHttpOpen(nullptr, accessType,
                            proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                            WINHTTP_NO_PROXY_BYPASS, 0));
  }

  HttpHandle Connect(HttpHandle session, std::u16string_view host, std::uint16_t port) override {
    return Wrap(WinHttpConnect(Native(session), SystemString(host).c_str(), port, 0));
  }

  HttpHandle OpenRequest(HttpHandle connection, std::u16string_view method,
                         std::u16string_view objectName, std::uint32_t flags) override {
    // A fragment stays with the client: WinHTTP would send it escaped.
    const std::wstring object = SystemString(objectName.substr(0, objectName.find(u'#')));
    return Wrap(WinHttpOpenRequest(Native(connection), SystemString(method).c_str(),
                                   object.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  }

  bool SetTimeouts(HttpHandle request, int resolveMs, int connectMs, int sendMs,
                   int receiveMs) override {
    return WinHttpSetTimeouts(Native(request), SystemTimeout(resolveMs), SystemTimeout(connectMs),
                              SystemTimeout(sendMs), SystemTimeout(receiveMs)) != FALSE;
  }

  bool SetCredentials(HttpHandle request, std::uint32_t target, std::uint32_t scheme,
                      std::u16string_view user, std::u16string_view password) override {
    return WinHttpSetCredentials(Native(request), target, scheme, SystemString(user).c_str(),
                                 SystemString(password).c_str(), nullptr) != FALSE;
  }

  bool SetOption(HttpHandle request, std::uint32_t option, const void* value,
                 std::uint32_t length) override {
    return WinHttpSetOption(Native(request), option, const_cast<void*>(value), length) != FALSE;
  }

  bool AddRequestHeaders(HttpHandle request, std::u16string_view headers,
                         std::uint32_t flags) override {
    // Each line ends with CR LF and holds neither on its own, whatever WinHTTP would let through.
    std::u16string_view rest = headers;
    for (std::size_t end; !rest.empty(); rest.remove_prefix(std::min(rest.size(), end + 2))) {
      end = rest.find(u"\r\n");
      if (rest.substr(0, end).find_first_of(u"\r\n") != std::u16string_view::npos) return false;
      if (end == std::u16string_view::npos) break;
    }
    const std::wstring block = SystemString(headers);
    return WinHttpAddRequestHeaders(Native(request), block.c_str(),
                                    static_cast<DWORD>(block.size()), flags) != FALSE;
  }

  // The calls below hold their own copies of what they send and read: a call that a stop ended
  // on Wine may still run after its caller returned.
  bool SendRequest(HttpHandle request, const void* body, std::uint32_t bodyLength,
                   std::uint32_t totalLength) override {
    const auto* bytes = static_cast<const unsigned char*>(body);
    auto copy = std::make_shared<std::vector<unsigned char>>(
        bytes, bytes == nullptr ? bytes : bytes + bodyLength);
    return CallOn(request, [copy, totalLength](HINTERNET native) {
      return WinHttpSendRequest(native, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                copy->empty() ? WINHTTP_NO_REQUEST_DATA : copy->data(),
                                static_cast<DWORD>(copy->size()), totalLength, 0) != FALSE;
    });
  }

  bool ReceiveResponse(HttpHandle request) override {
    return CallOn(request,
                  [](HINTERNET native) { return WinHttpReceiveResponse(native, nullptr) != FALSE; });
  }

  bool QueryDataAvailable(HttpHandle request, std::uint32_t& available) override {
    auto count = std::make_shared<DWORD>(0);
    const bool ok = CallOn(request, [count](HINTERNET native) {
      return WinHttpQueryDataAvailable(native, count.get()) != FALSE;
    });
    available = ok ? *count : 0;
    return ok;
  }

  bool ReadData(HttpHandle request, void* buffer, std::uint32_t size,
                std::uint32_t& read) override {
    auto piece = std::make_shared<std::vector<unsigned char>>(size);
    auto count = std::make_shared<DWORD>(0);
    const bool ok = CallOn(request, [piece, count](HINTERNET native) {
      return WinHttpReadData(native, piece->data(), static_cast<DWORD>(piece->size()),
                             count.get()) != FALSE;
    });
    read = ok ? std::min<std::uint32_t>(*count, size) : 0;
    if (read > 0) std::memcpy(buffer, piece->data(), read);
    return ok;
  }

  bool QueryHeaders(HttpHandle request, std::uint32_t infoLevel, void* buffer,
                    std::uint32_t& bufferLength, std::uint32_t& index) override {
    DWORD length = bufferLength;
    DWORD position = index;
    const bool ok = WinHttpQueryHeaders(Native(request), infoLevel, WINHTTP_HEADER_NAME_BY_INDEX,
                                        buffer, &length, &position) != FALSE;
    bufferLength = length;
    index = position;
    return ok;
  }

  void CloseHandle(HttpHandle handle) override { delete handle; }
};

}  // namespace

HttpApi& SystemHttpApi() {
  static WinHttpApi api;
  return api;
}

}  // namespace singrove
