// The user's PATH in the registry (HKCU\Environment, value Path) as the installer's step changes
// it: the value's kind kept, one made when there was none and taken away when our entry was all it
// held, and a value longer than any first guess read whole. The value the prefix had is put back.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/userpath/UserPath.h"

namespace singrove::userpath {
namespace {

// This entry is added to and removed from the stored PATH in every case.
constexpr const wchar_t* kFolder = L"C:\\Programs\\Singrove";

// The defaulted equality compares both the text and the registry type, so a change of type from
// REG_EXPAND_SZ to REG_SZ fails a comparison.
struct RegistryText {
  std::wstring text;
  DWORD type = REG_EXPAND_SZ;
  bool operator==(const RegistryText&) const = default;
};

// Gives nullopt when the Path value is absent or is not a string type, because RRF_RT_REG_SZ and
// RRF_RT_REG_EXPAND_SZ restrict what is accepted.
std::optional<RegistryText> StoredPath() {
  DWORD type = 0;
  DWORD bytes = 0;
  // With a null buffer, the first call only reports the byte size the value needs.
  if (RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path",
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path",
               RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, text.data(), &bytes);
  // The second call updates `bytes` to the size actually read, which includes the terminator. For
  // example, "ab" reads as 6 bytes, giving "ab\0", and the loop below trims that to "ab".
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return RegistryText{text, type};
}

// ASSERT_EQ in a void function returns early, so a key that cannot be opened leaves the value
// unchanged.
void StorePath(const std::optional<RegistryText>& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value) {
    RegSetValueExW(key, L"Path", 0, value->type, reinterpret_cast<const BYTE*>(value->text.c_str()),
                   static_cast<DWORD>((value->text.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, L"Path");
  }
  RegCloseKey(key);
}

struct StoredCase {
  const char* name;
  std::optional<RegistryText> before;
  std::optional<RegistryText> added;  // after AddToUserPath; RemoveFromUserPath gives before back
};

// `prefixValue_` is read when the fixture is constructed, before the test body writes anything.
// TearDown writes it back even after a failed expectation, so the user's real PATH survives the
// test.
class UserPathRegistry : public ::testing::TestWithParam<StoredCase> {
 protected:
  void TearDown() override { StorePath(prefixValue_); }

  const std::optional<RegistryText> prefixValue_ = StoredPath();
};

// Add and Remove each run twice, so a repeated call must succeed without changing the stored value
// again.
TEST_P(UserPathRegistry, AddsAndRemovesTheEntryInTheStoredValue) {
  const StoredCase& row = GetParam();
  StorePath(row.before);
  EXPECT_TRUE(AddToUserPath(kFolder).done);
  EXPECT_EQ(StoredPath(), row.added);
  EXPECT_TRUE(AddToUserPath(kFolder).done);
  EXPECT_EQ(StoredPath(), row.added);
  EXPECT_TRUE(RemoveFromUserPath(kFolder).done);
  EXPECT_EQ(StoredPath(), row.before);
  EXPECT_TRUE(RemoveFromUserPath(kFolder).done);
  EXPECT_EQ(StoredPath(), row.before);
}

// At 4000 characters, the "Long" case's value is larger than any small initial read buffer.
const std::wstring kLong = std::wstring(4000, L'x');

// Each case's `name` becomes its parameterized test name.
INSTANTIATE_TEST_SUITE_P(
    Values, UserPathRegistry,
    ::testing::Values(StoredCase{"None", std::nullopt, RegistryText{kFolder, REG_EXPAND_SZ}},
                      StoredCase{"Expandable", RegistryText{L"%USERPROFILE%\\bin", REG_EXPAND_SZ},
                                 RegistryText{L"%USERPROFILE%\\bin;" + std::wstring(kFolder),
                                              REG_EXPAND_SZ}},
                      StoredCase{"PlainText", RegistryText{L"D:\\bin;", REG_SZ},
                                 RegistryText{L"D:\\bin;" + std::wstring(kFolder) + L";", REG_SZ}},
                      StoredCase{"Long", RegistryText{L"D:\\" + kLong, REG_EXPAND_SZ},
                                 RegistryText{L"D:\\" + kLong + L";" + kFolder, REG_EXPAND_SZ}}),
    [](const ::testing::TestParamInfo<StoredCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace singrove::userpath
