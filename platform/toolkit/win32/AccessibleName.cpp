/*
 * Sets and reads a window's accessible name through COM. SetAccessibleName stores a name
 * annotation with the system's accessibility property service. AccessibleNameOf asks the window's
 * accessible object for its name, as a screen reader would. Each call holds a COM initialisation
 * through ComScope for its duration and releases its interfaces through ComPointer.
 */
#include "platform/toolkit/win32/AccessibleName.h"

#include <initguid.h>
// The accessibility header stands on the GUIDs that initguid.h defines here.
#include <oleacc.h>

#include "platform/toolkit/win32/ComScope.h"

namespace singrove {

bool SetAccessibleName(HWND control, const std::wstring& name) {
  if (control == nullptr) return false;
  // Declared before the interface pointers so it is destroyed after them: the interfaces are
  // released while COM is still initialised on the thread.
  const ComScope com;
  ComPointer<IAccPropServices> services;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(services.Out()))) ||
      !services) {
    return false;
  }
  // The annotation stays with the window until it is destroyed.
  return SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                            PROPID_ACC_NAME, name.c_str()));
}

std::wstring AccessibleNameOf(HWND control) {
  const ComScope com;
  ComPointer<IAccessible> accessible;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(accessible.Out()))) ||
      !accessible) {
    return {};
  }
  // CHILDID_SELF asks for the name of the object itself, not one of its children.
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  // Any result other than S_OK, including another success code, gives an empty name.
  if (accessible->get_accName(self, &name) != S_OK || name == nullptr) return {};
  // Copied by the BSTR's stored length, so the whole name is kept, then freed at once.
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

}  // namespace singrove
