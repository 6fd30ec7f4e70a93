/*
 * Drives HeadlessToolkit, a window with no screen, through one window holding an edit box, a
 * button and a two-column grid whose row 0 is fixed. The handlers are free functions that log into
 * gSeen through gToolkit, which SetUp sets before LoadWindow so that OnCreated can use it during
 * loading. The tests check grid bounds and selection, that a press runs its handler before the
 * selection moves, refusals while busy, delays that hand out events, and a save dialog answered by
 * a test-supplied function.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/events/EventHook.h"
#include "platform/toolkit/headless/HeadlessToolkit.h"

namespace singrove {
namespace {

// Global because the handlers take no arguments.
HeadlessToolkit* gToolkit = nullptr;
std::vector<std::string> gSeen;  // what each handler saw: its name and the selected row

void OnLeft() {
  gSeen.push_back("left " + std::to_string(gToolkit->GridCurrentRow()));
}
void OnRight() {
  gSeen.push_back("right " + std::to_string(gToolkit->GridCurrentRow()));
}
void OnClick() {
  gSeen.push_back("click");
}
void OnCreated() {
  // Records the row count when created, 1 being only the fixed row, then names the header cell
  // read back later.
  gSeen.push_back("created " + std::to_string(gToolkit->GridRowCount()));
  gToolkit->GridSetCellText(0, 0, "head");
}

WindowDescription TestWindow() {
  WindowDescription window{.caption = "caption", .onCreated = OnCreated};
  window.controls = {
      {.name = "box", .kind = ControlKind::EditBox, .text = "start"},
      {.name = "go", .kind = ControlKind::Button, .onClicked = OnClick},
      {.name = "grid",
       .kind = ControlKind::Grid,
       .grid = {.columns = 2, .rows = 1, .fixedRows = 1, .rowHeight = 24, .columnWidth = 60},
       .onLeftPress = OnLeft,
       .onRightPress = OnRight},
  };
  return window;
}

class HeadlessToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gToolkit = &toolkit_;
    gSeen.clear();
    toolkit_.LoadWindow(TestWindow());
  }
  void TearDown() override {
    // One test registers toolkit_ globally, so the registration is cleared before the fixture's
    // toolkit is destroyed.
    UseToolkit(nullptr);
    gToolkit = nullptr;
  }
  void AddRows(int count) {
    for (int k = 0; k < count; ++k) toolkit_.GridAddRow();
  }

  HeadlessToolkit toolkit_;
};

TEST_F(HeadlessToolkitTest, LoadsTheWindowThenDeliversTheCreatedEvent) {
  // onCreated ran exactly once, during LoadWindow.
  EXPECT_EQ(gSeen, std::vector<std::string>{"created 1"});
  EXPECT_EQ(toolkit_.Caption(), "caption");
  EXPECT_EQ(toolkit_.ReadEditText("box"), "start");
  EXPECT_EQ(toolkit_.ReadEditText("no such box"), "");
  EXPECT_EQ(toolkit_.GridCellText(0, 0), "head");
  EXPECT_EQ(toolkit_.ColumnWidth(1), 60);
  // -1 means no row is selected.
  EXPECT_EQ(toolkit_.GridCurrentRow(), -1);
}

TEST_F(HeadlessToolkitTest, GridKeepsItsHeaderAndIgnoresCellsOutside) {
  AddRows(3);
  toolkit_.GridSetCellText(3, 1, "last");
  // Row 4 when the count is 4, column 2 of two columns, and row -1 are all outside, so these
  // writes are ignored.
  toolkit_.GridSetCellText(4, 0, "beyond");
  toolkit_.GridSetCellText(1, 2, "beyond");
  toolkit_.GridSetCellText(-1, 0, "beyond");
  EXPECT_EQ(toolkit_.GridRowCount(), 4);
  EXPECT_EQ(toolkit_.GridCellText(3, 1), "last");
  EXPECT_EQ(toolkit_.GridCellText(4, 0), "");

  // Selecting the header row is ignored.
  toolkit_.SelectRow(0);
  EXPECT_EQ(toolkit_.GridCurrentRow(), -1);
  toolkit_.SelectRow(3);
  toolkit_.GridSetRowCount(3);  // the selected row goes, and its selection with it
  EXPECT_EQ(toolkit_.GridCurrentRow(), -1);
  toolkit_.SelectRow(2);
  // Rows 0 to 2 remain, so row 2 keeps its selection.
  toolkit_.GridSetRowCount(3);
  EXPECT_EQ(toolkit_.GridCurrentRow(), 2);
  // Asking for zero rows still keeps the fixed header row and its text.
  toolkit_.GridSetRowCount(0);
  EXPECT_EQ(toolkit_.GridRowCount(), 1);
  EXPECT_EQ(toolkit_.GridCellText(0, 0), "head");

  toolkit_.GridSetColumnWidth(1, 0);
  // Column 2 does not exist: the set is ignored and its width reads as -1.
  toolkit_.GridSetColumnWidth(2, 90);
  EXPECT_EQ(toolkit_.ColumnWidth(1), 0);
  EXPECT_EQ(toolkit_.ColumnWidth(2), -1);
}

TEST_F(HeadlessToolkitTest, APressRunsTheHandlerBeforeTheGridSelectsThePressedRow) {
  AddRows(3);
  gSeen.clear();
  EXPECT_TRUE(toolkit_.PressGrid(2, HeadlessToolkit::Button::Left));
  EXPECT_TRUE(toolkit_.PressGrid(3, HeadlessToolkit::Button::Right));
  // Trace: the left press on row 2 sees -1, then row 2 is selected. The right press on 3 sees 2,
  // then 3 is selected. The presses on the header and on -1 see 3 and leave it. Each press still
  // returns true.
  EXPECT_TRUE(toolkit_.PressGrid(0, HeadlessToolkit::Button::Left));  // the header: no selection
  EXPECT_TRUE(toolkit_.PressGrid(-1, HeadlessToolkit::Button::Right));
  EXPECT_EQ(gSeen, (std::vector<std::string>{"left -1", "right 2", "left 3", "right 3"}));
  EXPECT_EQ(toolkit_.GridCurrentRow(), 3);
}

TEST_F(HeadlessToolkitTest, WhileBusyTheFlowControlsRefuseButTypingWorks) {
  AddRows(2);
  gSeen.clear();
  toolkit_.SetBusy(true);
  // While busy, clicks and grid presses return false without calling handlers, but edit text can
  // be set.
  EXPECT_FALSE(toolkit_.Click("go"));
  EXPECT_FALSE(toolkit_.PressGrid(1, HeadlessToolkit::Button::Left));
  EXPECT_TRUE(toolkit_.SetEditText("box", "123"));
  EXPECT_EQ(toolkit_.GridCurrentRow(), -1);
  toolkit_.SetBusy(false);
  EXPECT_TRUE(toolkit_.Click("go"));
  // A click on an edit box fails because it is not a button.
  EXPECT_FALSE(toolkit_.Click("box"));
  EXPECT_EQ(gSeen, std::vector<std::string>{"click"});
  EXPECT_EQ(toolkit_.ReadEditText("box"), "123");
}

TEST_F(HeadlessToolkitTest, DelaysHandleEventsUntilTheTimeIsUp) {
  int rounds = 0;
  // The function runs once per round of pending events. The nested call inside it must not start
  // another round.
  toolkit_.WhilePendingEvents([&] {
    ++rounds;
    ProcessPendingEvents();  // a nested round does not run the events again
  });
  // Registering the toolkit is what lets the free ProcessPendingEvents reach it.
  UseToolkit(&toolkit_);
  ProcessPendingEvents();
  EXPECT_EQ(rounds, 1);

  // Zero and negative delays return without a round and are not recorded, as Delays() shows only
  // 60.
  toolkit_.DelayWithEvents(0);
  toolkit_.DelayWithEvents(-5);
  EXPECT_EQ(rounds, 1);
  // A delay lasts at least its time, however busy the machine, and hands out events meanwhile.
  const auto start = std::chrono::steady_clock::now();
  toolkit_.DelayWithEvents(60);
  // steady_clock cannot jump with wall-clock changes, so the measured 60 ms is real elapsed time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_GE(rounds, 2);
  EXPECT_EQ(toolkit_.Delays(), std::vector<int>{60});
}

TEST_F(HeadlessToolkitTest, TheSaveDialogIsAnsweredByItsDriver) {
  namespace fs = std::filesystem;
  const fs::path desk = fs::temp_directory_path();
  fs::path chosen = "unchanged";
  // With no answering function the dialog returns false.
  EXPECT_FALSE(toolkit_.ShowSaveDialog("a.m4a", "*.m4a", desk, &chosen));
  toolkit_.AnswerSaveDialog([](const SaveDialogRequest& request) -> std::optional<fs::path> {
    if (request.fileName == "cancel.m4a") return std::nullopt;
    return request.initialFolder / request.fileName;
  });
  EXPECT_FALSE(toolkit_.ShowSaveDialog("cancel.m4a", "*.m4a", desk, &chosen));
  EXPECT_EQ(chosen, "unchanged");
  EXPECT_TRUE(toolkit_.ShowSaveDialog("b.m4a", "*.m4a", desk, &chosen));
  EXPECT_EQ(chosen, desk / "b.m4a");
  // All three requests are recorded: the unanswered one, the cancelled one and the accepted one.
  ASSERT_EQ(toolkit_.SaveDialogs().size(), 3u);
  EXPECT_EQ(toolkit_.SaveDialogs()[2].filter, "*.m4a");
  EXPECT_TRUE(toolkit_.SaveDialogRefusals().empty());
  toolkit_.ShowMessage("done");
  EXPECT_EQ(toolkit_.Messages(), std::vector<Text>{"done"});
}

TEST_F(HeadlessToolkitTest, TheSaveDialogRefusesAMissingFolderAndAsksAgain) {
  namespace fs = std::filesystem;
  const fs::path desk = fs::temp_directory_path();
  std::vector<fs::path> answers = {desk / "no such folder" / "a.m4a", desk / "a.m4a"};
  toolkit_.AnswerSaveDialog([&](const SaveDialogRequest&) -> std::optional<fs::path> {
    fs::path answer = answers.front();
    // The last answer is kept and repeats for every later request.
    if (answers.size() > 1) answers.erase(answers.begin());
    return answer;
  });
  fs::path chosen;
  EXPECT_TRUE(toolkit_.ShowSaveDialog("a.m4a", "*.m4a", desk, &chosen));
  EXPECT_EQ(chosen, desk / "a.m4a");
  ASSERT_EQ(toolkit_.SaveDialogs().size(), 2u);
  EXPECT_EQ(toolkit_.SaveDialogs()[0].refusal, "");
  // The second request carries the refusal text for the first answer, in its missing folder.
  EXPECT_EQ(toolkit_.SaveDialogs()[1].refusal,
            SaveDialogRefusal(desk / "no such folder" / "a.m4a"));
  EXPECT_NE(toolkit_.SaveDialogs()[1].refusal, "");
  EXPECT_EQ(toolkit_.SaveDialogRefusals().size(), 1u);

  // The same refused answer again gives up, as a user who cancels.
  answers = {desk / "no such folder" / "a.m4a"};
  // When the answer is refused twice in a row, the dialog returns false like a cancel, and shows
  // no message box.
  EXPECT_FALSE(toolkit_.ShowSaveDialog("a.m4a", "*.m4a", desk, &chosen));
  EXPECT_EQ(toolkit_.SaveDialogRefusals().size(), 2u);
  EXPECT_TRUE(toolkit_.Messages().empty());
}

}  // namespace
}  // namespace singrove
