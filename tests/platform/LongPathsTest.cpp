// The form of a Windows path that has no length limit, from every kind of path the program is
// given: pure text, so the same table runs on every system.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/LongPaths.h"

namespace singrove {
namespace {

TEST(UnlimitedWindowsPath, GivesEveryKindOfPathItsPrefixedAbsoluteForm) {
  // 150 + 1 + 150 is 301 characters, so the "over 260 characters" case shows that no length limit
  // is applied.
  const std::wstring deep = std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b');
  struct Case {
    const wchar_t* name;
    std::wstring path;
    std::wstring current;
    std::wstring unlimited;
  };
  const Case cases[] = {
      {L"drive path", L"C:\\Music\\歌.m4a", L"D:\\w", L"\\\\?\\C:\\Music\\歌.m4a"},
      {L"forward slashes", L"C:/Music/a/b.m4a", L"", L"\\\\?\\C:\\Music\\a\\b.m4a"},
      {L"mixed and doubled separators", L"c:\\Music//a\\\\b", L"", L"\\\\?\\c:\\Music\\a\\b"},
      {L"drive root", L"C:\\", L"", L"\\\\?\\C:\\"},
      {L"over 260 characters", L"C:\\" + deep + L"\\x.m4a", L"",
       L"\\\\?\\C:\\" + deep + L"\\x.m4a"},
      {L"dots resolved", L"C:\\a\\.\\b\\..\\c", L"", L"\\\\?\\C:\\a\\c"},
      {L"dots never above the root", L"C:\\..\\..\\a", L"", L"\\\\?\\C:\\a"},
      {L"share", L"\\\\nas\\music\\a\\b.m4a", L"C:\\w", L"\\\\?\\UNC\\nas\\music\\a\\b.m4a"},
      {L"share with slashes", L"//nas/music/a", L"", L"\\\\?\\UNC\\nas\\music\\a"},
      {L"share root", L"\\\\nas\\music", L"", L"\\\\?\\UNC\\nas\\music\\"},
      {L"dots stay inside the share", L"\\\\nas\\music\\..\\x", L"", L"\\\\?\\UNC\\nas\\music\\x"},
      {L"relative", L"archive\\x.m4a", L"C:\\Users\\me", L"\\\\?\\C:\\Users\\me\\archive\\x.m4a"},
      {L"relative with dots", L".\\a\\..\\..\\b", L"C:\\Users\\me", L"\\\\?\\C:\\Users\\b"},
      {L"relative to a share", L"a/b", L"\\\\nas\\music\\me", L"\\\\?\\UNC\\nas\\music\\me\\a\\b"},
      {L"current folder written with slashes", L"a", L"C:/w/", L"\\\\?\\C:\\w\\a"},
      {L"from the current drive's root", L"\\a\\b", L"D:\\w\\v", L"\\\\?\\D:\\a\\b"},
      {L"from the current share's root", L"\\a", L"\\\\nas\\music\\me",
       L"\\\\?\\UNC\\nas\\music\\a"},
      {L"drive-relative on the current drive", L"d:a", L"D:\\w", L"\\\\?\\D:\\w\\a"},
      {L"drive-relative on another drive", L"E:a", L"D:\\w", L"\\\\?\\E:\\a"},
      {L"already unlimited", L"\\\\?\\C:\\a\\..\\b", L"D:\\w", L"\\\\?\\C:\\a\\..\\b"},
      {L"already unlimited share", L"\\\\?\\UNC\\nas\\m", L"", L"\\\\?\\UNC\\nas\\m"},
      {L"device", L"\\\\.\\COM1", L"D:\\w", L"\\\\.\\COM1"},
      {L"empty", L"", L"C:\\w", L""},
      {L"relative without a current folder", L"a/b", L"", L"a\\b"},
      {L"share without its name", L"\\\\nas", L"C:\\w", L"\\\\nas"},
  };
  for (const Case& c : cases) {
    // The wide name goes through path to become a narrow string for the trace message.
    SCOPED_TRACE(std::filesystem::path(c.name).string());
    EXPECT_EQ(UnlimitedWindowsPath(c.path, c.current), c.unlimited);
  }
}

}  // namespace
}  // namespace singrove
