// The desktop folder from the system's known folders.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/codepage/Cp936.h"
#include "platform/files/DesktopFolder.h"

namespace singrove {
namespace {

// The known folder's path; "" when the system names none.
std::u16string KnownFolder(REFKNOWNFOLDERID folder) {
  PWSTR path = nullptr;
  std::u16string result;
  if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path)) && path != nullptr) {
    for (const wchar_t* c = path; *c != 0; ++c) result.push_back(static_cast<char16_t>(*c));
  }
  CoTaskMemFree(path);
  return result;
}

}  // namespace

Text DesktopFolder() {
  std::u16string folder = KnownFolder(FOLDERID_Desktop);
  if (folder.empty()) return {};
  const std::wstring wide(folder.begin(), folder.end());
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
  if (folder.back() != u'\\') folder.push_back(u'\\');
  // A folder whose name GBK cannot write would be another folder once written in GBK.
  Text gbk = Utf16ToGbk(folder);
  if (GbkToUtf16(gbk) != folder) return {};
  return gbk;
}

}  // namespace singrove
