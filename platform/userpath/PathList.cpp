/*
 * Adds or removes one folder in a ';'-separated PATH list and leaves every other character as it
 * was. Entries splits the list into views, empty entries included. SameFolderEntry compares an
 * entry with the folder after Bare strips quotes and trailing slashes and FoldedAscii lowers ASCII
 * letters. WithPathEntry appends only when no entry matches, and WithoutPathEntry rejoins the
 * entries that do not match.
 */
#include "platform/userpath/PathList.h"

#include <algorithm>
#include <vector>

namespace singrove::userpath {
namespace {

constexpr wchar_t kSeparator = L';';

// For example, "C:\Tools\" becomes C:\Tools; a single quote is kept, since both ends must be
// quotes.
std::wstring_view Bare(std::wstring_view entry) {
  if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
    entry = entry.substr(1, entry.size() - 2);
  }
  // "C:\" keeps its backslash: without it the entry would name the current folder of drive C.
  while (entry.size() > 3 && (entry.back() == L'\\' || entry.back() == L'/')) {
    entry.remove_suffix(1);
  }
  return entry;
}

wchar_t FoldedAscii(wchar_t unit) {
  return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

bool SameFolderEntry(std::wstring_view left, std::wstring_view right) {
  left = Bare(left);
  right = Bare(right);
  // An empty entry never matches, so empty entries survive WithoutPathEntry.
  return !left.empty() &&
         std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](wchar_t a, wchar_t b) { return FoldedAscii(a) == FoldedAscii(b); });
}

// An empty list gives one empty entry, and "a;;b;" gives a, an empty entry, b and another empty
// entry.
std::vector<std::wstring_view> Entries(std::wstring_view list) {
  std::vector<std::wstring_view> entries;
  std::size_t start = 0;
  for (std::size_t end = list.find(kSeparator); end != std::wstring_view::npos;
       end = list.find(kSeparator, start)) {
    entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  entries.push_back(list.substr(start));
  return entries;
}

}  // namespace

std::wstring WithPathEntry(std::wstring_view list, std::wstring_view folder) {
  std::wstring result(list);
  // A folder that is empty once Bare has run, such as "", is never added.
  if (Bare(folder).empty()) return result;
  const std::vector<std::wstring_view> entries = Entries(list);
  const bool present =
      std::any_of(entries.begin(), entries.end(),
                  [folder](std::wstring_view entry) { return SameFolderEntry(entry, folder); });
  if (present) return result;
  // A list that ends with ';' keeps its ending, so that taking the entry off gives it back whole.
  if (!result.empty() && result.back() == kSeparator) {
    result.append(folder).push_back(kSeparator);
    return result;
  }
  if (!result.empty()) result += kSeparator;
  result += folder;
  return result;
}

std::wstring WithoutPathEntry(std::wstring_view list, std::wstring_view folder) {
  std::wstring result;
  bool first = true;
  for (const std::wstring_view entry : Entries(list)) {
    if (SameFolderEntry(entry, folder)) continue;
    if (!first) result += kSeparator;
    result += entry;
    first = false;
  }
  return result;
}

}  // namespace singrove::userpath
