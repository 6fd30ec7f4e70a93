#include "fetch/FetchWithRequestObject.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>

#include "fetch/Cookies.h"
#include "fetch/RequestObjectHeaders.h"
#include "platform/request/RequestObject.h"
#include "text/Markers.h"
#include "text/Primitives.h"

namespace singrove {
namespace {

constexpr std::array<std::string_view, 3> kMethodNames = {"GET", "POST", "HEAD"};
constexpr int kDefaultTimeoutMs = 15000;
constexpr std::string_view kLineBreak = "\r\n";

bool Contains(std::string_view text, std::string_view needle) {
  return LocateText(text, needle) > 0;
}

// The milliseconds of a timeout in seconds: below 1 the default, and no more than an int holds.
int TimeoutMs(int timeoutSeconds) {
  if (timeoutSeconds < 1) return kDefaultTimeoutMs;
  const std::int64_t ms = std::int64_t{timeoutSeconds} * 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The lines of a block separated by "\r\n", empty lines left out.
TextArray NonEmptyLines(std::string_view block) {
  TextArray lines;
  for (Text& line : SplitAtDelimiter(block, kLineBreak)) {
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// The name of a header line: the text before its first colon, without spaces at both ends.
Text HeaderName(std::string_view line) {
  const int colon = LocateText(line, ":");
  return colon > 0 ? StripSpaces(LeftPart(line, colon - 1)) : Text();
}

// The value of a header line: the text after its first colon, later colons included.
Text HeaderValue(std::string_view line) {
  const int colon = LocateText(line, ":");
  return colon > 0 ? StripSpaces(line.substr(static_cast<std::size_t>(colon))) : Text();
}

void HandOverHeaders(RequestObject& object, std::string_view block) {
  if (!Contains(block, kLineBreak)) {
    object.SetRequestHeader(HeaderName(block), HeaderValue(block));
    return;
  }
  for (const Text& line : NonEmptyLines(block)) {
    object.SetRequestHeader(HeaderName(line), HeaderValue(line));
  }
}

// The cookies a response sets: from each line naming Set-Cookie, the name=value before the first
// ";", joined by "; ".
Text CollectNewCookies(std::string_view responseHeaders) {
  Text cookies;
  for (const Text& line : NonEmptyLines(responseHeaders)) {
    if (!Contains(line, "Set-Cookie")) continue;
    const Text item = Contains(line, ";") ? ExtractBetween(line, "Set-Cookie:", ";")
                                          : SubstituteText(line, "Set-Cookie:", "");
    cookies.append(StripSpaces(item)).append("; ");
  }
  if (!cookies.empty()) cookies.resize(cookies.size() - 2);
  return cookies;
}

// The object the exchange runs on: the caller's, or a new one owned for the call.
struct ObjectInUse {
  std::unique_ptr<RequestObject> owned;
  RequestObject* object = nullptr;
};

ObjectInUse TakeObject(RequestObject* callers) {
  if (callers != nullptr) return ObjectInUse{nullptr, callers};
  ObjectInUse inUse{CreateRequestObject(), nullptr};
  inUse.object = inUse.owned.get();
  return inUse;
}

// Sets the object up and opens the request; false when the object refused to open it.
bool PrepareRequest(RequestObject& object, std::string_view url,
                    const FetchWithRequestObjectOptions& options) {
  if (options.timeoutSeconds != -1) {
    const int ms = TimeoutMs(options.timeoutSeconds);
    object.SetTimeouts(ms, ms, ms, ms);
  }
  if (!options.proxy.empty()) {
    object.SetProxy(kProxySettingProxy, options.proxy);
    if (!options.proxyUser.empty()) {
      object.SetCredentials(options.proxyUser, options.proxyPassword,
                            options.credentialFlags.value_or(kCredentialsForProxy));
    }
  }
  const bool knownMethod = options.method >= 0 && options.method <= 2;
  if (!object.Open(kMethodNames[knownMethod ? static_cast<std::size_t>(options.method) : 0], url)) {
    return false;
  }
  if (options.noRedirect) object.SetOption(kOptionEnableRedirects, 0);
  object.SetOption(kOptionSslErrorIgnoreFlags, kSslIgnoreAll);
  return true;
}

// The caller's header block completed with the default headers, also written back to the caller.
Text CompleteCallersHeaderBlock(std::string_view url,
                                const FetchWithRequestObjectOptions& options) {
  Text block =
      CompleteRequestObjectHeaders(options.requestHeaders ? *options.requestHeaders : Text(), url);
  if (options.requestHeaders) *options.requestHeaders = block;
  return block;
}

void SendRequest(RequestObject& object, std::string_view url,
                 const FetchWithRequestObjectOptions& options) {
  const Text block = CompleteCallersHeaderBlock(url, options);
  const Text cookies = options.cookies ? *options.cookies : Text();
  if (!cookies.empty()) object.SetRequestHeader("Cookie", cookies);
  HandOverHeaders(object, block);
  if (options.bodyBytes && !options.bodyBytes->empty()) {
    object.Send(*options.bodyBytes);
  } else {
    object.Send(options.bodyText);
  }
}

// Writes a response's header lines, status and cookies to the caller's outputs; with no response
// (empty lines, status 0) the caller's cookie list still comes back normalised.
void WriteResponse(const Text& headerLines, int status,
                   const FetchWithRequestObjectOptions& options) {
  const Text headers = SubstituteText(headerLines, "Set-Cookie", "Set-Cookie");
  if (options.responseHeaders) *options.responseHeaders = headers;
  if (options.status) *options.status = status;
  Text newCookies = CollectNewCookies(headers);
  Text cookies = options.cookies ? *options.cookies : Text();
  MergeCookies(cookies, newCookies);
  if (options.cookies) *options.cookies = std::move(cookies);
  if (options.newCookies) *options.newCookies = std::move(newCookies);
}

}  // namespace

// The body is moved out of the object, never copied, on its way to the caller: a download is held
// in memory only once. With a sink it is not held at all, unless the object cannot stream.
Bytes FetchWithRequestObject(std::string_view url, const FetchWithRequestObjectOptions& options) {
  const ObjectInUse inUse = TakeObject(options.requestObject);
  if (inUse.object == nullptr) return {};
  RequestObject& object = *inUse.object;
  if (!PrepareRequest(object, url, options)) {
    // A refused Open leaves the object on its earlier request, which a Send would repeat: nothing
    // goes out, and the call ends as after a failed Send.
    CompleteCallersHeaderBlock(url, options);
    WriteResponse(Text(), 0, options);
    return {};
  }
  const bool streams = options.bodySink && object.SetResponseBodySink(options.bodySink);
  SendRequest(object, url, options);
  if (options.outcome) *options.outcome = object.LastOutcome();
  if (streams) object.SetResponseBodySink({});
  Bytes body = object.TakeResponseBody();
  const Text headerLines = object.GetAllResponseHeaders();
  WriteResponse(headerLines, object.Status(), options);
  if (!options.bodySink) return body;
  // An object that cannot stream hands its whole body over at once.
  if (!streams && !body.empty() && !options.bodySink(body.data(), body.size()) && options.status) {
    *options.status = 0;
  }
  return {};
}

}  // namespace singrove
