#include "platform/toolkit/win32/AccessibleName.h"

#include <initguid.h>
// The accessibility header stands on the GUIDs that initguid.h defines here.
#include <oleacc.h>

#include "platform/toolkit/win32/ComScope.h"

namespace singrove {

bool SetAccessibleName(HWND control, const std::wstring& name) {
  if (control == nullptr) return false;
  const ComScope com;
  ComPointer<IAccPropServices> services;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(services.Out())))) {
    return false;
  }
  // The annotation stays with the window until it is destroyed.
  return SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                            PROPID_ACC_NAME, name.c_str()));
}

}  // namespace singrove
