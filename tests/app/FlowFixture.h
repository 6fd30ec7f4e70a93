#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/Globals.h"
#include "app/MainWindow.h"
#include "app/Service.h"
#include "platform/toolkit/headless/HeadlessToolkit.h"
#include "tests/app/FakeService.h"
#include "tests/support/TestHome.h"
#include "text/Gbk.h"

namespace singrove {

// The main window on the headless toolkit, its flows pointed at a fake service, and a home folder
// of its own with a desktop in it (test::TestHome). Delays are recorded but not waited for.
class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testHome_.emplace();
    home_ = testHome_->Path();
    ASSERT_FALSE(home_.empty());

    ReleaseGlobals();
    gSingleMode = 0;
    SetServiceHostForTests(service_.Host());
    UseToolkit(&toolkit_);
    toolkit_.LoadWindow(MainWindowDescription());
  }
  void TearDown() override {
    UseToolkit(nullptr);
    SetServiceHostForTests("");
    testHome_.reset();
  }

  // The cells of data row `row`.
  std::vector<Text> Row(int row) {
    std::vector<Text> cells;
    for (int column = 0; column < 4; ++column) cells.push_back(toolkit_.GridCellText(row, column));
    return cells;
  }
  // The desktop folder as the program names it.
  std::filesystem::path Desktop() const { return home_ / "Desktop"; }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  FakeService service_;
  HeadlessToolkit toolkit_{{.realDelays = false}};
  std::optional<test::TestHome> testHome_;
  std::filesystem::path home_;
};

}  // namespace singrove
