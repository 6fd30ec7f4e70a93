#include "platform/toolkit/win32/FolderDialog.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace singrove {
namespace {

// Owns one COM initialisation of the thread, for as long as a dialog needs it.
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
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  T** Out() { return &pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  T* pointer_ = nullptr;
};

}  // namespace

std::wstring PickFolder(HWND owner, const std::wstring& start, const std::wstring& title) {
  const ComScope com;
  ComPointer<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.Out())))) {
    return {};
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  std::wstring existing = start;
  while (!existing.empty()) {
    const DWORD attributes = GetFileAttributesW(existing.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      break;
    }
    const std::size_t cut = existing.find_last_of(L"\\/");
    existing.resize(cut == std::wstring::npos ? 0 : cut);
  }
  if (!existing.empty()) {
    ComPointer<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(existing.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(folder.Out())))) {
      dialog->SetFolder(folder.operator->());
    }
  }
  if (FAILED(dialog->Show(owner))) return {};
  ComPointer<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Out()))) return {};
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
    result = path;
  }
  CoTaskMemFree(path);
  return result;
}

}  // namespace singrove
