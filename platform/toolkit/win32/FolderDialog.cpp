/*
 * Shows the shell's file-open dialog in folder mode and returns the chosen folder's file-system
 * path. Before showing it, the start path is cut back one component at a time until it names an
 * existing folder, which becomes the dialog's folder. An empty result stands for a cancel or any
 * failure.
 */
#include "platform/toolkit/win32/FolderDialog.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "platform/toolkit/win32/ComScope.h"

namespace singrove {
std::wstring PickFolder(HWND owner, const std::wstring& start, const std::wstring& title) {
  const ComScope com;
  ComPointer<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.Out())))) {
    return {};
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Keeps the dialog's current options and adds folder picking, file-system items only, and a path
  // that must exist.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  std::wstring existing = start;
  // For start C:\a\b\c where only C:\a exists, the loop tries C:\a\b\c, then C:\a\b, then stops at
  // C:\a. When no existing folder remains, the string becomes empty and no folder is set.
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
  // Cancelling makes Show fail, so a cancel ends here with an empty result.
  if (FAILED(dialog->Show(owner))) return {};
  ComPointer<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Out()))) return {};
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
    result = path;
  }
  // Runs on every path; CoTaskMemFree does nothing with null.
  CoTaskMemFree(path);
  return result;
}

}  // namespace singrove
