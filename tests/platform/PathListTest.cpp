// The edit of a PATH list that puts the program's folder on it and takes it off: every other
// character of the list stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "platform/userpath/PathList.h"

namespace singrove::userpath {
namespace {

// The one folder every case adds and removes.
constexpr const wchar_t* kFolder = L"C:\\Users\\Ann\\AppData\\Local\\Programs\\Singrove";

// One row of the table: a list, what adding the folder gives, and what removing it gives.
struct PathCase {
  const char* name;
  std::wstring list;
  std::wstring added;    // WithPathEntry(list, kFolder)
  std::wstring removed;  // WithoutPathEntry(list, kFolder)
};

class PathListCases : public ::testing::TestWithParam<PathCase> {};

// The third check shows that removing after adding gives the same result as removing from the
// list, whether or not the folder was already there.
TEST_P(PathListCases, AddsAndRemovesOnlyTheFolder) {
  const PathCase& row = GetParam();
  EXPECT_EQ(WithPathEntry(row.list, kFolder), row.added);
  EXPECT_EQ(WithoutPathEntry(row.list, kFolder), row.removed);
  EXPECT_EQ(WithoutPathEntry(row.added, kFolder), row.removed);
}

const std::wstring kOurs = kFolder;

// Each row's name becomes its test name through the last lambda, so names must be unique
// identifiers. The rows show that a folder already present, in another case, quoted or with a
// trailing backslash, is not added again, that removing takes every copy, and that a trailing
// separator stays last after the added folder.
INSTANTIATE_TEST_SUITE_P(
    Lists, PathListCases,
    ::testing::Values(
        PathCase{"Empty", L"", kOurs, L""},
        PathCase{"OtherEntries", L"C:\\a;D:\\b", L"C:\\a;D:\\b;" + kOurs, L"C:\\a;D:\\b"},
        PathCase{"TrailingSeparator", L"C:\\a;", L"C:\\a;" + kOurs + L";", L"C:\\a;"},
        PathCase{"EmptyEntriesKept", L"C:\\a;;D:\\b", L"C:\\a;;D:\\b;" + kOurs, L"C:\\a;;D:\\b"},
        PathCase{"OnlySeparators", L";;", L";;" + kOurs + L";", L";;"},
        PathCase{"OnlyOurs", kOurs, kOurs, L""},
        PathCase{"OursFirst", kOurs + L";C:\\a", kOurs + L";C:\\a", L"C:\\a"},
        PathCase{"OursInTheMiddleWithTrailingSeparator", L"C:\\a;" + kOurs + L";",
                 L"C:\\a;" + kOurs + L";", L"C:\\a;"},
        PathCase{"OtherCase", L"C:\\a;c:\\users\\ann\\appdata\\local\\programs\\SINGROVE",
                 L"C:\\a;c:\\users\\ann\\appdata\\local\\programs\\SINGROVE", L"C:\\a"},
        PathCase{"QuotedWithTrailingBackslash", L"\"" + kOurs + L"\\\";C:\\a",
                 L"\"" + kOurs + L"\\\";C:\\a", L"C:\\a"},
        PathCase{"Duplicates", kOurs + L";C:\\a;" + kOurs + L";D:\\b;" + kOurs,
                 kOurs + L";C:\\a;" + kOurs + L";D:\\b;" + kOurs, L"C:\\a;D:\\b"},
        PathCase{"LongerNameIsAnother", kOurs + L"2;C:\\a", kOurs + L"2;C:\\a;" + kOurs,
                 kOurs + L"2;C:\\a"},
        PathCase{"VariablesStayUnexpanded", L"%USERPROFILE%\\bin", L"%USERPROFILE%\\bin;" + kOurs,
                 L"%USERPROFILE%\\bin"},
        PathCase{"DriveRootIsNotTrimmed", L"C:\\", L"C:\\;" + kOurs, L"C:\\"}),
    [](const ::testing::TestParamInfo<PathCase>& row) { return std::string(row.param.name); });

// The list is cut to exactly 3000 characters, mid-entry, and is checked not to end on ';', so
// adding must give list + ";" + folder and a second add must change nothing.
TEST(PathList, ALongListComesBackWholeAfterAddingAndRemoving) {
  std::wstring list;
  for (int index = 0; list.size() < 3000; ++index) {
    list += L"C:\\Tools\\Some rather long folder name " + std::to_wstring(index) + L";";
  }
  list.resize(3000);
  ASSERT_NE(list.back(), L';');
  const std::wstring added = WithPathEntry(list, kFolder);
  EXPECT_EQ(added, list + L";" + kOurs);
  EXPECT_EQ(WithPathEntry(added, kFolder), added);
  EXPECT_EQ(WithoutPathEntry(added, kFolder), list);
}

// An empty folder matches nothing, not even the empty entries of "C:\a;;".
TEST(PathList, AnEmptyFolderChangesNothing) {
  EXPECT_EQ(WithPathEntry(L"C:\\a", L""), L"C:\\a");
  EXPECT_EQ(WithoutPathEntry(L"C:\\a;;", L""), L"C:\\a;;");
}

}  // namespace
}  // namespace singrove::userpath
