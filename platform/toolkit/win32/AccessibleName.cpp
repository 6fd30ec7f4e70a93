#include "platform/toolkit/win32/AccessibleName.h"

// The class and interface ids of oleacc.h are defined in this file.
#include <initguid.h>
#include <oleacc.h>

namespace singrove {
namespace {

// Owns one COM initialisation of the thread while the annotation is made; the annotation itself
// stays with the window.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// Releases a COM interface when it goes.
template <typename T>
class Released {
 public:
  Released() = default;
  ~Released() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Released(const Released&) = delete;
  Released& operator=(const Released&) = delete;
  void** Out() { return reinterpret_cast<void**>(&pointer_); }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  T* pointer_ = nullptr;
};

}  // namespace

bool SetAccessibleName(HWND control, const std::wstring& name) {
  if (control == nullptr) return false;
  const ComScope com;
  Released<IAccPropServices> services;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, services.Out())) ||
      !services) {
    return false;
  }
  return SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                            PROPID_ACC_NAME, name.c_str()));
}

std::wstring AccessibleNameOf(HWND control) {
  const ComScope com;
  Released<IAccessible> accessible;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        accessible.Out())) ||
      !accessible) {
    return {};
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (accessible->get_accName(self, &name) != S_OK || name == nullptr) return {};
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

}  // namespace singrove
