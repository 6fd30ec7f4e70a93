#pragma once

#include <windows.h>
#include <winhttp.h>

#include <utility>

namespace singrove::win32 {

// One WinHTTP handle (session, connection or request), closed with its owner.
class WinHttpHandle {
 public:
  WinHttpHandle() = default;
  explicit WinHttpHandle(HINTERNET handle) : handle_(handle) {}
  ~WinHttpHandle() { Close(); }
  WinHttpHandle(WinHttpHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  WinHttpHandle& operator=(WinHttpHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;

  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Closes the handle now (a call waiting on it ends, where the system allows); its owner then
  // holds none.
  void Close() {
    if (handle_ != nullptr) WinHttpCloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  HINTERNET handle_ = nullptr;
};

// A UTF-16 string as the system takes it: wchar_t, with a terminator.
inline std::wstring SystemString(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

}  // namespace singrove::win32
