#include "platform/files/LongPaths.h"

#include <algorithm>
#include <vector>

namespace singrove {
namespace {

constexpr std::wstring_view kUnlimited = L"\\\\?\\";
constexpr std::wstring_view kUnlimitedShare = L"\\\\?\\UNC\\";

bool IsLetter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool HasDrive(std::wstring_view path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == L':';
}

bool SameDrive(std::wstring_view a, std::wstring_view b) {
  const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
  return HasDrive(a) && HasDrive(b) && upper(a[0]) == upper(b[0]);
}

// The names of path between its separators, "." left out and ".." taking the name before it
// away (never more than the names there are).
std::vector<std::wstring_view> Names(std::wstring_view path) {
  std::vector<std::wstring_view> names;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find(L'\\'), path.size());
    const std::wstring_view name = path.substr(0, end);
    if (name == L"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return names;
}

std::wstring Joined(std::wstring root, std::wstring_view rest) {
  const std::vector<std::wstring_view> names = Names(rest);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) root += L'\\';
    root += names[k];
  }
  return root;
}

// The length of the root of an absolute path with "\" separators: "C:\" or "\\server\share\";
// 0 for any other path.
std::size_t RootLength(std::wstring_view path) {
  if (HasDrive(path) && path.size() >= 3 && path[2] == L'\\') return 3;
  if (!path.starts_with(L"\\\\")) return 0;
  const std::size_t server = path.find(L'\\', 2);
  if (server == std::wstring_view::npos || server == 2) return 0;
  const std::size_t share = path.find(L'\\', server + 1);
  if (share == server + 1) return 0;
  return share == std::wstring_view::npos ? path.size() : share + 1;
}

std::wstring AbsoluteUnlimited(std::wstring_view absolute) {
  const std::size_t root = RootLength(absolute);
  if (HasDrive(absolute)) {
    return Joined(std::wstring(kUnlimited) + std::wstring(absolute.substr(0, root)),
                  absolute.substr(root));
  }
  std::wstring share(absolute.substr(2, root - 2));
  if (!share.ends_with(L'\\')) share += L'\\';
  return Joined(std::wstring(kUnlimitedShare) + share, absolute.substr(root));
}

}  // namespace

std::wstring UnlimitedWindowsPath(std::wstring_view path, std::wstring_view currentFolder) {
  if (path.empty() || path.starts_with(kUnlimited) || path.starts_with(L"\\\\.\\")) {
    return std::wstring(path);
  }
  std::wstring slashed(path);
  for (wchar_t& c : slashed) {
    if (c == L'/') c = L'\\';
  }
  if (slashed.starts_with(kUnlimited) || slashed.starts_with(L"\\\\.\\")) return slashed;
  if (RootLength(slashed) > 0) return AbsoluteUnlimited(slashed);
  if (slashed.starts_with(L"\\\\")) return slashed;  // a share without its name

  std::wstring current(currentFolder);
  for (wchar_t& c : current) {
    if (c == L'/') c = L'\\';
  }
  const std::size_t currentRoot = RootLength(current);
  if (currentRoot == 0) return slashed;
  if (HasDrive(slashed)) {  // "C:x": relative to that drive's current folder, known only for ours
    const std::wstring rest = slashed.substr(2);
    return AbsoluteUnlimited(SameDrive(slashed, current) ? current + L'\\' + rest
                                                         : slashed.substr(0, 2) + L'\\' + rest);
  }
  if (slashed.starts_with(L'\\')) {  // "\x": from the root of the current folder's drive or share
    return AbsoluteUnlimited(current.substr(0, currentRoot) + slashed);
  }
  return AbsoluteUnlimited(current + L'\\' + slashed);
}

}  // namespace singrove
