// The follow window on Qt, opened from the main window as the program starts it, against a
// loopback service whose recordings a test can change between two syncs, with a configuration
// and state folder of its own and a fake scheduler.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <filesystem>
#include <optional>

#include "app/ArchiveController.h"
#include "app/FollowScheduler.h"
#include "app/FollowWindows.h"
#include "app/Service.h"
#include "demo/Catalogue.h"
#include "demo/DemoService.h"
#include "follow/FollowList.h"
#include "follow/RunLog.h"
#include "platform/files/AppFolders.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileNames.h"
#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/qt/QtToolkit.h"
#include "tests/app/FollowedSingers.h"
#include "tests/app/ModalAnswer.h"
#include "tests/app/ShownWindows.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/FakeFollowScheduler.h"
#include "tests/support/ScopedAppFolders.h"
#include "tests/support/ScopedVariable.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;

constexpr int kLongWait = 60000;  // a bound on a wait that ends much sooner, never a measure

// QString::fromStdString reads the bytes as UTF-8, so the Chinese labels compare correctly.
QString Utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// fixture_ is declared first because home_ and folders_ read its folder. HOME points into that
// folder while the test runs, and qt_ is built last.
class FollowWindowTest : public ::testing::Test {
 protected:
  // The scheduler is installed before the main window starts. ASSERT_NO_FATAL_FAILURE ends SetUp
  // when the start failed.
  void SetUp() override {
    UseFollowScheduler(&scheduler_);
    ASSERT_NO_FATAL_FAILURE(test::StartMainWindow(qt_));
  }
  // Windows are closed before the toolkit and scheduler are unhooked.
  void TearDown() override {
    CloseFollowWindow();
    ArchiveController::CloseAll();
    UseToolkit(nullptr);
    UseFollowScheduler(nullptr);
  }

  fs::path Dir(const std::string& uid) const { return test::SingerFolder(fixture_, uid); }
  void Follow(const std::string& uid, int count) {
    test::FollowSinger(fixture_, uid, test::Songs(count));
  }
  static QWidget* FollowWindow() { return test::ShownWindow("followWindow"); }
  template <typename T>
  static T* Part(const char* name) {
    return test::PartOf<T>("followWindow", name);
  }
  // Presses "关注…" in the main window; the follow window, or null.
  QWidget* OpenFollow() {
    // The follow window is waited for up to kLongWait after the click. A timeout gives null.
    QTest::mouseClick(qt_.Window()->findChild<QPushButton*>(Utf8("关注…")), Qt::LeftButton);
    return QTest::qWaitFor([] { return FollowWindow() != nullptr; }, kLongWait) ? FollowWindow()
                                                                                : nullptr;
  }
  static QTableView* Table() { return Part<QTableView>("table"); }
  static QString Cell(int row, int column) {
    return Table()->model()->index(row, column).data().toString();
  }
  // A uid with no row gives -1, which the unfollow test checks for.
  static int RowOf(const std::string& uid) {
    for (int row = 0; row < Table()->model()->rowCount(); ++row) {
      if (Cell(row, kFollowUid) == Utf8(uid)) return row;
    }
    return -1;
  }
  static void Click(const char* name) {
    QTest::mouseClick(Part<QPushButton>(name), Qt::LeftButton);
  }
  // Presses "立即同步" and waits until the sync ended.
  static bool Synced() {
    Click("sync");
    return QTest::qWaitFor([] { return Part<QPushButton>("add")->isEnabled(); }, kLongWait);
  }
  static void Select(int row) { Table()->selectRow(row); }

  test::ArchiveFixture fixture_;
  test::ScopedVariable home_{"HOME", Utf8OfPath(fixture_.folder.Path())};
  test::ScopedAppFolders folders_{fixture_.folder.Path()};
  test::FakeFollowScheduler scheduler_;
  QtToolkit qt_;
};

// Every control with a name of its own, leaving out Qt's internal "qt_" names, must have an
// accessible name. A second open returns the same window.
TEST_F(FollowWindowTest, OneWindowWhoseEveryControlHasAnAccessibleName) {
  QWidget* window = OpenFollow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), Utf8("关注"));
  EXPECT_EQ(OpenFollow(), window);
  int named = 0;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) continue;
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_FALSE(control->accessibleName().isEmpty());
    ++named;
  }
  EXPECT_GE(named,
            11);  // the table, six buttons, the box, the time, the schedule line, the summary
  for (const char* button : {"add", "unfollow", "sync", "stop", "openFolder", "openPage"}) {
    ASSERT_NE(Part<QPushButton>(button), nullptr) << button;
  }
  EXPECT_EQ(Part<QPushButton>("add")->text(), Utf8("添加…"));
  EXPECT_EQ(Part<QCheckBox>("daily")->text(), Utf8("每天自动同步"));
  EXPECT_EQ(Part<QTimeEdit>("time")->time(), QTime(3, 0));
}

// Against the demo service: demo user 10015 publishes a sixteenth work between two syncs.
TEST_F(FollowWindowTest, AddsASingerInTheProposedFolderAndSyncsWhatAppearsBetweenTwoSyncs) {
  // The demo service listens on a free port because Start is given 0, and the program's host is
  // pointed at it until the reset at the end.
  DemoService demo;
  ASSERT_TRUE(demo.Start(0));
  SetServiceHostForTests("127.0.0.1:" + std::to_string(demo.Port()));
  ASSERT_NE(OpenFollow(), nullptr);
  QString proposed;
  // The folder dialog's handler is registered inside the text dialog's handler, before that dialog
  // is accepted, so it is ready when the folder dialog follows. It records the proposed folder,
  // then replaces it with Dir(10015).
  test::WhenShown<QDialog>(
      [&](QDialog* dialog) {
        static_cast<QInputDialog*>(dialog)->setTextValue("10015");
        test::WhenShown<QDialog>(
            [&](QDialog* folder) {
              auto* path = folder->findChild<QLineEdit*>("folder");
              proposed = path->text();
              path->setText(Utf8(ArchivePathText(Dir("10015"))));
              folder->accept();
            },
            "folderDialog");
        dialog->accept();
      },
      "textDialog");
  Click("add");
  EXPECT_EQ(proposed, Utf8(ArchivePathText(DefaultArchiveFolder("10015"))));
  ASSERT_EQ(Table()->model()->rowCount(), 1);
  EXPECT_EQ(Cell(0, kFollowFolder), Utf8(ArchivePathText(Dir("10015"))));
  EXPECT_EQ(Cell(0, kFollowLastSync), Utf8("从未同步"));

  ASSERT_TRUE(Synced());
  // After the first sync the row shows the singer's name and 15 recordings, all new.
  EXPECT_EQ(Cell(0, kFollowName), Utf8("十五首"));
  EXPECT_EQ(Cell(0, kFollowRecordings), "15");
  EXPECT_TRUE(Cell(0, kFollowLastSync).contains(Utf8("新 15")))
      << Cell(0, kFollowLastSync).toStdString();

  // The 16th work is published, so the second sync adds 1. The record lists its share id and the
  // 15 recordings already present.
  ASSERT_TRUE(demo::PublishWork("10015"));
  ASSERT_TRUE(Synced());
  EXPECT_EQ(Cell(0, kFollowRecordings), "16");
  // The full-width space after "新 1" keeps it from matching the "新 15" of the first sync.
  EXPECT_TRUE(Cell(0, kFollowLastSync).contains(Utf8("新 1　")))
      << Cell(0, kFollowLastSync).toStdString();
  const std::vector<nlohmann::json> records = follow::ReadRunRecords(StateFolder());
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[1]["singers"][0]["new"].size(), 1u);
  EXPECT_EQ(records[1]["singers"][0]["new"][0]["shareId"], "u10015w0016");
  EXPECT_EQ(records[1]["singers"][0]["present"], 15);
  SetServiceHostForTests("");
}

TEST_F(FollowWindowTest, ALockedFolderIsSkippedAndUnfollowAsksFirst) {
  Follow("41", 2);
  Follow("42", 2);
  ASSERT_NE(OpenFollow(), nullptr);
  fs::create_directories(Dir("41"));
  {
    FileLock held;
    // The lock is held through the first sync only. 41 is skipped while 42 syncs its 2 recordings.
    ASSERT_EQ(TakeFolderLock(held, Dir("41")).status, LockResult::Status::kTaken);
    ASSERT_TRUE(Synced());
  }
  EXPECT_EQ(Cell(RowOf("41"), kFollowState), Utf8("已在另一个窗口中保存"));
  EXPECT_EQ(Cell(RowOf("42"), kFollowRecordings), "2");
  EXPECT_TRUE(test::IndexOf(Dir("41")).empty());

  Select(RowOf("41"));
  QString question;
  // The handler answers "Yes" to the unfollow question. The row and the list entry go, but the
  // folder stays.
  test::WhenShown<QMessageBox>([&](QMessageBox* box) {
    question = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  Click("unfollow");
  EXPECT_TRUE(question.contains(Utf8("取消关注"))) << question.toStdString();
  ASSERT_EQ(Table()->model()->rowCount(), 1);
  EXPECT_EQ(RowOf("41"), -1);
  EXPECT_EQ(follow::ReadFollowList(ConfigurationFolder()).list.singers.size(), 1u);
  EXPECT_TRUE(fs::is_directory(Dir("41")));
}

TEST_F(FollowWindowTest, TheScheduleBoxInstallsAndRemovesTheDailyScheduleAndShowsAFailure) {
  ASSERT_NE(OpenFollow(), nullptr);
  auto* daily = Part<QCheckBox>("daily");
  auto* line = Part<QLabel>("scheduleText");
  // The first click installs daily at the time field's 03:00 and shows the next run. The second
  // click removes the schedule.
  QTest::mouseClick(daily, Qt::LeftButton);
  ASSERT_TRUE(scheduler_.installed.has_value());
  EXPECT_EQ(schedule::ScheduleText(*scheduler_.installed), "daily 03:00");
  EXPECT_TRUE(daily->isChecked());
  EXPECT_TRUE(line->text().contains(Utf8("下次："))) << line->text().toStdString();

  QTest::mouseClick(daily, Qt::LeftButton);
  EXPECT_FALSE(scheduler_.installed.has_value());
  EXPECT_FALSE(daily->isChecked());
  EXPECT_EQ(line->text(), Utf8("未设置定时同步"));

  // With a refusal set, the click leaves the box unticked and the line quotes the refusal.
  scheduler_.refusal = "systemctl --user said no";
  QTest::mouseClick(daily, Qt::LeftButton);
  EXPECT_FALSE(scheduler_.installed.has_value());
  EXPECT_FALSE(daily->isChecked());
  EXPECT_TRUE(line->text().contains(Utf8("systemctl --user said no")))
      << line->text().toStdString();
}

TEST_F(FollowWindowTest, EnterOnARowOpensItsArchiveWindowWhoseBoxUnfollowsIt) {
  Follow("41", 1);
  ASSERT_NE(OpenFollow(), nullptr);
  Select(0);
  Table()->setFocus();
  // Return on the selected row opens that singer's archive window on its folder, with the follow
  // box ticked.
  QTest::keyClick(Table(), Qt::Key_Return);
  QWidget* archive = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (archive = test::ShownWindow("archiveWindow")) != nullptr; }, kLongWait));
  EXPECT_EQ(archive->findChild<QLineEdit*>("folder")->text(), Utf8(ArchivePathText(Dir("41"))));
  auto* box = archive->findChild<QCheckBox*>("follow");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), Utf8("关注（定时同步）"));
  EXPECT_FALSE(box->accessibleName().isEmpty());
  auto* page = archive->findChild<QPushButton*>("openPage");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(), Utf8("打开目录页"));
  EXPECT_TRUE(box->isChecked());
  // Unticking empties the list. Ticking again follows 41 back into the same folder.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(follow::ReadFollowList(ConfigurationFolder()).list.singers.empty());
  QTest::mouseClick(box, Qt::LeftButton);
  const follow::FollowList list = follow::ReadFollowList(ConfigurationFolder()).list;
  ASSERT_EQ(list.singers.size(), 1u);
  EXPECT_EQ(list.singers[0].dir, Dir("41"));
}

}  // namespace
}  // namespace singrove
