/*
 * Tests of the main window on Qt: each test starts the window as the program does against
 * FlowTest's fake service, then drives it with QTest key and mouse events and checks the widgets,
 * the requests and the files. Modal dialogs are answered through WhenShown, which polls for the
 * active modal widget, so each answer must be registered before the click that opens its dialog. A
 * dialog opened from within another is caught by a WhenShown nested in the first answer. Timers
 * that run during a flow watch the window while it keeps handling events, or close it at a chosen
 * request.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/Globals.h"
#include "app/MainWindow.h"
#include "app/ProgramStart.h"
#include "app/Service.h"
#include "platform/events/EventHook.h"
#include "platform/toolkit/qt/QtToolkit.h"
#include "tests/app/FlowFixture.h"
#include "tests/app/ModalAnswer.h"
#include "tests/app/ShownWindows.h"

namespace singrove {
namespace {

using test::WhenShown;

// Turns this file's UTF-8 literals, which are both object names and expected texts, into QString.
QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// The main window on Qt, started as the program starts it, pointed at a fake service.
class MainWindowTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // Seeded so that the first test can show that starting the window empties it.
    gTitles = {"left over"};
    // A failed start ends SetUp here, so no test body runs against a missing window.
    ASSERT_NO_FATAL_FAILURE(test::StartMainWindow(qt_));
    grid_ = Find<QTableWidget>("高级表格1");
    ASSERT_NE(grid_, nullptr);
  }

  // Searches every descendant of the window by object name; a missing name or a widget of another
  // type gives nullptr.
  template <typename T>
  T* Find(const char* name) const {
    return qt_.Window()->findChild<T*>(Utf8(name));
  }
  // The centre of the row's first cell in viewport coordinates, which is where the QTest mouse
  // events on grid_->viewport() are aimed.
  QPoint CentreOf(int row) const {
    return grid_->visualRect(grid_->model()->index(row, 0)).center();
  }

  QtToolkit qt_;
  QTableWidget* grid_ = nullptr;
};

TEST_F(MainWindowTest, StartsWithEveryControlAndTheGridHeader) {
  QWidget* window = qt_.Window();
  EXPECT_TRUE(gTitles.empty());
  EXPECT_EQ(window->windowTitle(), Utf8("Singrove小工具"));
  EXPECT_EQ(window->size(), QSize(387, 428));

  struct Expected {
    const char* name;
    const char* container;  // "" for the window
    QRect geometry;
    const char* text;
  };
  // Geometries are relative to the container; the grid's text is nullptr because it has no single
  // text to compare.
  const Expected controls[] = {
      {"分组框1", "", {8, 8, 365, 325}, "批量"},
      {"透明标签4", "分组框1", {14, 18, 65, 20}, "Singroveuid："},
      {"编辑框2", "分组框1", {86, 19, 112, 20}, ""},
      {"查询", "分组框1", {206, 18, 48, 20}, "查询"},
      {"透明标签1", "分组框1", {265, 18, 85, 20}, "选择后右击下载"},
      {"高级表格1", "分组框1", {14, 45, 336, 268}, nullptr},
      {"分组框2", "", {8, 342, 365, 50}, "单独"},
      {"编辑框1", "分组框2", {8, 20, 264, 20}, ""},
      {"解析并下载", "分组框2", {280, 20, 75, 20}, "解析并下载"},
      {"关注…", "", {187, 400, 90, 20}, "关注…"},
      {"全部保存…", "", {283, 400, 90, 20}, "全部保存…"},
  };
  for (const Expected& expected : controls) {
    SCOPED_TRACE(expected.name);
    auto* control = Find<QWidget>(expected.name);
    ASSERT_NE(control, nullptr);
    // An empty container name means the parent is the window itself, whose object name is then
    // empty.
    EXPECT_EQ(control->parentWidget()->objectName(), Utf8(expected.container));
    EXPECT_EQ(control->geometry(), expected.geometry);
    if (expected.text == nullptr) continue;
    QString text;
    // These four classes do not derive from one another, so at most one cast succeeds and other
    // widgets keep an empty text.
    if (auto* group = qobject_cast<QGroupBox*>(control)) text = group->title();
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
    if (auto* button = qobject_cast<QPushButton*>(control)) text = button->text();
    EXPECT_EQ(text, Utf8(expected.text));
  }
  // The user id box is centred, the song address box is not.
  EXPECT_EQ(Find<QLineEdit>("编辑框2")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(Find<QLineEdit>("编辑框1")->alignment() & Qt::AlignHCenter, 0);

  // Before any listing the header is also row 0 of the grid, so the grid holds exactly one row.
  EXPECT_EQ(grid_->rowCount(), 1);
  EXPECT_EQ(grid_->columnCount(), 4);
  const char* headers[] = {"歌名", "地址", "留言", " 收听"};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(grid_->item(0, column)->text(), Utf8(headers[column]));
    EXPECT_EQ(grid_->horizontalHeaderItem(column)->text(), Utf8(headers[column]));
  }
  EXPECT_EQ(grid_->columnWidth(0), 201);
  EXPECT_TRUE(grid_->isColumnHidden(1));
  EXPECT_EQ(grid_->columnWidth(2), 56);
  EXPECT_EQ(grid_->columnWidth(3), 56);
  EXPECT_EQ(grid_->horizontalHeader()->height(), 24);
  EXPECT_EQ(qt_.GridCurrentRow(), -1);
}

TEST_F(MainWindowTest, TheUserIdBoxTakesTypedDigitsAndMinusOnlyButAnyPastedText) {
  auto* userId = Find<QLineEdit>("编辑框2");
  userId->setFocus();
  // Typed letters are dropped, so "abc12-3" keeps only "12-3"; a paste below is not filtered the
  // same way.
  QTest::keyClicks(userId, "abc12-3");
  EXPECT_EQ(userId->text(), "12-3");
  userId->clear();
  QApplication::clipboard()->setText("abc");
  QTest::keyClick(userId, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(userId->text(), "abc");

  auto* address = Find<QLineEdit>("编辑框1");
  QTest::keyClicks(address, "http://x/play?s=a");
  EXPECT_EQ(address->text(), "http://x/play?s=a");
}

TEST_F(MainWindowTest, ListsAndSavesWhileTheWindowKeepsHandlingEvents) {
  service_.PutUser("9", Gbk("九的主页"), 16, 16);
  service_.PutSong("9-2", Gbk("第二首 "), service_.Address("/audio"));
  service_.Put("/audio", {.body = "M4A"});

  // A timer that ticks through the listing: the window handles events all along, and the
  // buttons that would start another flow are disabled.
  int ticks = 0;
  // Starts true and is ANDed on every tick, so one tick that sees either button enabled makes it
  // false for good.
  bool refusedDuringListing = true;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    refusedDuringListing = refusedDuringListing && !Find<QPushButton>("查询")->isEnabled() &&
                           !Find<QPushButton>("解析并下载")->isEnabled();
  });
  ticker.start(20);
  QTest::keyClicks(Find<QLineEdit>("编辑框2"), "9");
  // The click returns only once the listing has ended, because the listing handles events inside
  // it.
  QTest::mouseClick(Find<QPushButton>("查询"), Qt::LeftButton);
  ticker.stop();
  // Three 500 ms delays make about 75 ticks of 20 ms; more than 40 shows the timer kept firing
  // during the listing.
  EXPECT_GT(ticks, 40);  // the listing waits 1500 ms in its delays
  EXPECT_TRUE(refusedDuringListing);
  EXPECT_TRUE(Find<QPushButton>("查询")->isEnabled());
  EXPECT_EQ(qt_.Window()->windowTitle(), Utf8("九的主页"));
  // 16 works need two list pages and give 16 song rows plus the header row.
  EXPECT_EQ(grid_->rowCount(), 17);
  EXPECT_EQ(qt_.GridCellText(16, 0), "Song 16");

  // Select row 2 with a left press, then right-press row 5: row 2 is saved, row 5 selected.
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CentreOf(2));
  EXPECT_EQ(qt_.GridCurrentRow(), 2);
  const QString target = QString::fromStdString((home_ / "Desktop" / "saved.m4a").string());
  QString proposedName, proposedFolder, messageTitle, messageText;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), Utf8("通用对话框1"));
    proposedFolder = dialog->directory().absolutePath();
    // value(0) yields an empty string when the dialog proposes no file.
    proposedName = dialog->selectedFiles().value(0);
    // Typed into the name box as a user does: selectFile leaves the box alone once it has the
    // focus, which the dialog may give it before this runs.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(target);
    // Registered only once the file dialog has been answered, so it catches the message that
    // follows the save.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      messageTitle = box->windowTitle();
      messageText = box->text();
      box->accept();
    });
    // QFileDialog declares accept() protected; calling it through QDialog still reaches the
    // override.
    static_cast<QDialog*>(dialog)->accept();
  });
  // The save of row 2 happens during the press, while row 2 is still current; the selection moves
  // to row 5 only on release.
  QTest::mousePress(grid_->viewport(), Qt::RightButton, {}, CentreOf(5));
  EXPECT_EQ(qt_.GridCurrentRow(), 2);
  QTest::mouseRelease(grid_->viewport(), Qt::RightButton, {}, CentreOf(5));
  EXPECT_EQ(qt_.GridCurrentRow(), 5);

  EXPECT_EQ(proposedFolder, QString::fromStdString((home_ / "Desktop").string()));
  // The title's trailing space stays in the proposed name.
  EXPECT_TRUE(proposedName.endsWith(Utf8("/第二首 .m4a"))) << proposedName.toStdString();
  EXPECT_EQ(messageTitle, Utf8("信息："));
  EXPECT_EQ(messageText, Utf8("保存成功"));
  EXPECT_EQ(Read(home_ / "Desktop" / "saved.m4a"), "M4A");
}

TEST_F(MainWindowTest, EveryDescribedTextShowsWholeInItsControl) {
  QStyle* style = qt_.Window()->style();
  // Margin and frame on both sides of a button's text.
  const int buttonPadding = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin) +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth));
  int measured = 0;
  for (QWidget* control : qt_.Window()->findChildren<QWidget*>()) {
    const QFontMetrics metrics(control->font());
    QString text;
    int room = 0;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      text = label->text();
      room = label->contentsRect().width();
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      text = button->text();
      room = button->width() - buttonPadding;
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
      text = group->title();
      // A group box's title is held to half the box's width.
      room = group->width() / 2;
    } else {
      continue;
    }
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_LE(metrics.horizontalAdvance(text), room) << text.toStdString();
    ++measured;
  }
  // Two group boxes, two labels, four buttons ("关注…" and "全部保存…" below the strip).
  EXPECT_EQ(measured, 8);
  const QFontMetrics gridMetrics(grid_->horizontalHeader()->font());
  // Column 1 is hidden, so only the shown columns are measured.
  for (int column : {0, 2, 3}) {
    EXPECT_LE(gridMetrics.horizontalAdvance(grid_->horizontalHeaderItem(column)->text()),
              grid_->columnWidth(column));
  }
}

TEST_F(MainWindowTest, QtsOwnDialogsSpeakChinese) {
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), Utf8("取消"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), Utf8("查找范围："));
  QFileDialog dialog;
  // The non-native dialog builds Qt's own button box, whose Cancel text can be read.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), Utf8("取消"));
}

// The save dialog refuses a folder that does not exist with a message and shows again; the user
// then cancels, and no audio is asked for.
TEST_F(MainWindowTest, TheSaveDialogRefusesAMissingFolderAndShowsAgain) {
  service_.PutSong("s", "t", service_.Address("/audio"));
  service_.Put("/audio", {.body = "M4A"});
  const std::filesystem::path missing = home_ / "Desktop" / "missing" / "a.m4a";
  QString warning;
  bool shownAgain = false;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    dialog->findChild<QLineEdit*>("fileNameEdit")
        ->setText(QString::fromStdString(missing.string()));
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      // Registered before the warning is accepted, so the file dialog that shows next is caught
      // and cancelled.
      WhenShown<QFileDialog>([&](QFileDialog* again) {
        shownAgain = true;
        again->reject();
      });
      box->accept();
    });
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::keyClicks(Find<QLineEdit>("编辑框1"),
                   QString::fromStdString(service_.Address("/play?s=s")));
  QTest::mouseClick(Find<QPushButton>("解析并下载"), Qt::LeftButton);

  EXPECT_TRUE(shownAgain);
  EXPECT_TRUE(warning.contains(Utf8("文件夹不存在"))) << warning.toStdString();
  // Only the song page was asked for: the refused folder stopped the flow before the audio.
  EXPECT_EQ(service_.Requests(), std::vector<std::string>{"/play?s=s"});
  EXPECT_TRUE(std::filesystem::is_empty(home_ / "Desktop"));
}

// Closing the window during a listing ends it: no request follows the one under way, and the
// message loop, and with it the program, ends.
TEST_F(MainWindowTest, ClosingTheWindowDuringAListingEndsTheListingAndTheProgram) {
  service_.PutUser("13", Gbk("多"), 60, 60);
  // Page 2 is held, so the listing waits on it until the window closes.
  service_.Put(FakeService::ListTarget(2, "13"), {.body = "", .hold = true});
  const std::vector<std::string> untilClose = {"/personal?uid=13", FakeService::ListTarget(1, "13"),
                                               FakeService::ListTarget(2, "13")};
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // Waits for exactly these three requests, so the window closes while page 2 is awaited.
    if (service_.Requests() != untilClose) return;
    closer.stop();
    qt_.Window()->close();
  });
  closer.start(5);
  // Runs once ProgramStart's message loop is running; the click blocks until the listing ends, so
  // it cannot run before that loop starts.
  QTimer::singleShot(0, [this] {
    QTest::keyClicks(Find<QLineEdit>("编辑框2"), "13");
    QTest::mouseClick(Find<QPushButton>("查询"), Qt::LeftButton);
  });
  // ProgramStart returns only when the message loop ends with the closed window.
  EXPECT_EQ(ProgramStart(qt_), 0);  // the message loop ended with the window
  EXPECT_FALSE(closer.isActive());
  // Closing the window is what left the stop request set.
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(service_.Requests(), untilClose);
}

// Closing the window during a download cancels it: no file, no temporary, no message.
TEST_F(MainWindowTest, ClosingTheWindowDuringASaveLeavesNoFileAndShowsNothing) {
  service_.PutSong("s", "t", service_.Address("/audio"));
  // The audio is held, so the download is still under way when the window closes.
  service_.Put("/audio", {.body = "", .hold = true});
  const std::filesystem::path target = home_ / "Desktop" / "held.m4a";
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target.string()));
    static_cast<QDialog*>(dialog)->accept();
  });
  bool messageShown = false;
  QTimer watcher;  // closes the window once the audio is asked for; answers any message box
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Any message box is answered so that it cannot block the flow, and is counted.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      messageShown = true;
      box->accept();
    }
    const std::vector<std::string> requests = service_.Requests();
    // The visibility check makes close() happen once, at the first tick after the audio request.
    if (qt_.Window()->isVisible() && !requests.empty() && requests.back() == "/audio") {
      qt_.Window()->close();
    }
  });
  watcher.start(5);
  QTest::keyClicks(Find<QLineEdit>("编辑框1"),
                   QString::fromStdString(service_.Address("/play?s=s")));
  QTest::mouseClick(Find<QPushButton>("解析并下载"), Qt::LeftButton);
  QTest::qWait(50);  // a message box would show by now
  watcher.stop();

  EXPECT_FALSE(qt_.Window()->isVisible());
  EXPECT_FALSE(messageShown);
  EXPECT_EQ(service_.Requests(), (std::vector<std::string>{"/play?s=s", "/audio"}));
  EXPECT_TRUE(std::filesystem::is_empty(home_ / "Desktop"));
}

}  // namespace
}  // namespace singrove
