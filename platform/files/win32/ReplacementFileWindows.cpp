// The replacement file on the system's own calls: wide paths, CreateFileW, FlushFileBuffers and
// MoveFileExW with replace and write-through. The file is held as a C runtime descriptor over
// its system handle. Unlike the appends, the flush of Commit waits on a worker thread while the
// window handles its events: it lasts as long as the disk takes for the whole file.
#include <windows.h>
#include <io.h>

#include <fcntl.h>

#include <string>
#include <utility>

#include "platform/codepage/win32/WindowsCodePages.h"
#include "platform/files/LongPaths.h"
#include "platform/files/ReplacementFile.h"
#include "platform/winhttp/BlockingCall.h"

namespace singrove {
namespace {

// The temporary's path is kept in UTF-8 (its folder may hold what GBK lacks).
std::string Utf8Path(const std::wstring& wide) {
  return win32::EncodeCodePage(win32::kCodePageUtf8, std::u16string(wide.begin(), wide.end()));
}
std::wstring WidePathOfUtf8(const std::string& utf8) {
  const std::u16string wide = win32::DecodeCodePage(win32::kCodePageUtf8, utf8);
  return std::wstring(wide.begin(), wide.end());
}

HANDLE SystemHandle(int descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace

ReplacementFile::~ReplacementFile() { Drop(); }

bool ReplacementFile::Open(const std::filesystem::path& path) {
  if (descriptor_ >= 0 || failed_ || path.empty() || !path.has_filename()) return false;
  const std::wstring wideTarget = SystemPath(path).native();
  const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // The temporary lies beside the target, so that the rename never crosses volumes.
  const std::size_t cut = wideTarget.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : wideTarget.substr(0, cut + 1);
  const std::string prefix = TemporaryPrefix(GetCurrentProcessId());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = folder + std::wstring(prefix.begin(), prefix.end()) +
                              std::to_wstring(GetTickCount() + attempt);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
      CloseHandle(handle);
      DeleteFileW(name.c_str());
      return false;
    }
    descriptor_ = descriptor;
    target_ = Utf8Path(wideTarget);
    temporary_ = Utf8Path(name);
    return true;
  }
  return false;
}

bool ReplacementFile::Append(const unsigned char* data, std::size_t size) {
  if (descriptor_ < 0 || failed_) return false;
  HANDLE handle = SystemHandle(descriptor_);
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) {
      failed_ = true;
      return false;
    }
    data += written;
    size -= written;
    written_ += written;
  }
  return true;
}

bool ReplacementFile::Commit() {
  if (descriptor_ < 0 || failed_) {
    Drop();
    return false;
  }
  // Flushing a large file takes as long as the disk needs for all of it: the window handles
  // its events meanwhile.
  bool flushed = false;
  HANDLE handle = SystemHandle(descriptor_);
  win32::CallWhileHandlingEvents([&] { flushed = FlushFileBuffers(handle) != FALSE; });
  const bool closed = _close(std::exchange(descriptor_, -1)) == 0;
  const std::wstring temporary = WidePathOfUtf8(temporary_);
  if (!flushed || !closed ||
      !MoveFileExW(temporary.c_str(), WidePathOfUtf8(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    temporary_.clear();
    failed_ = true;
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::Drop() {
  if (descriptor_ >= 0) _close(std::exchange(descriptor_, -1));
  if (!temporary_.empty()) {
    DeleteFileW(WidePathOfUtf8(temporary_).c_str());
  }
  temporary_.clear();
  failed_ = true;
}

}  // namespace singrove
