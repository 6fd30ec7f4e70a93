// Both programs carry the manifest that lets them take paths of any length.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace singrove {
namespace {

// The program's application manifest (resource 1 of RT_MANIFEST); empty when it has none.
std::string ManifestOf(const char* program) {
  HMODULE module =
      LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return text;
}

TEST(ProgramManifest, BothProgramsDeclareThemselvesLongPathAware) {
  for (const char* program : {SINGROVE_CLI_PROGRAM, SINGROVE_WINDOW_PROGRAM}) {
    SCOPED_TRACE(program);
    const std::string manifest = ManifestOf(program);
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  }
}

}  // namespace
}  // namespace singrove
