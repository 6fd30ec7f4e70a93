/*
 * Maps a WinHTTP error code to the transfer engine's outcome with a single switch that groups
 * related codes under one outcome.
 */
#include "platform/winhttp/WinHttpErrors.h"

#include <winhttp.h>

namespace singrove::win32 {

net::TransferOutcome OutcomeOfWinHttpError(DWORD error) {
  using net::TransferOutcome;
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return TransferOutcome::kCouldNotResolve;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return TransferOutcome::kRefused;
    case ERROR_WINHTTP_TIMEOUT:
      return TransferOutcome::kTimedOut;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    // A dropped connection and an unreadable response both count as a transfer cut short.
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return TransferOutcome::kCutShort;
    // Every certificate, secure-channel and client-certificate error reads as the one TLS outcome.
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return TransferOutcome::kTls;
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return TransferOutcome::kCancelled;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return TransferOutcome::kBadAddress;
    // Any code not listed here becomes the general failure, including ERROR_SUCCESS or a system
    // error from outside WinHTTP.
    default:
      return TransferOutcome::kFailed;
  }
}

}  // namespace singrove::win32
