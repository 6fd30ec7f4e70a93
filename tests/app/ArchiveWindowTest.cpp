/*
 * Drives the archive window of the Qt main window end to end against a fake service. Each test
 * seeds users and recordings in the fixture, opens the window by typing a uid and pressing the
 * main window's button, then presses the window's own buttons and waits on its table, summary
 * label and start button. Helpers find widgets by object name, either in the main window or in
 * whichever archive window is shown, and read the status column through the view's model. The
 * fixture records every HTTP request, so tests count audio requests to show that nothing downloads
 * after a pause, stop or close, and look for .part files to show that partial downloads stay on
 * disk.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/ArchiveController.h"
#include "app/MainWindow.h"
#include "app/ProgramStart.h"
#include "platform/toolkit/qt/QtToolkit.h"
#include "tests/app/ModalAnswer.h"
#include "tests/app/ShownWindows.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/support/ScopedVariable.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using test::FakeRecording;

constexpr int kLongWait = 60000;  // a bound on a wait that ends much sooner, never a measure
// Column of the table that holds each row's status text, read as a string by Status.
constexpr int kStatus = 4;

QString Utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Builds count recordings numbered from 1, titled "Song k" with share id "sk". The audio is
// audioBytes copies of one letter picked by k modulo 26, so k = 1 gives 'b', k = 25 gives 'z' and
// k = 26 gives 'a'.
std::vector<FakeRecording> Recordings(int count, std::size_t audioBytes = 4000) {
  std::vector<FakeRecording> recordings;
  for (int k = 1; k <= count; ++k) {
    recordings.push_back({.title = "Song " + std::to_string(k),
                          .shareId = "s" + std::to_string(k),
                          .audio = std::string(audioBytes, static_cast<char>('a' + k % 26))});
  }
  return recordings;
}

// The main window on Qt as the program starts it, a fake service with one user, and a home
// folder of its own (without a music folder).
class ArchiveWindowTest : public ::testing::Test {
 protected:
  // ASSERT_NO_FATAL_FAILURE turns a fatal failure inside StartMainWindow into a failure of SetUp,
  // and gtest then skips the test body instead of running it on a half-started window.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(test::StartMainWindow(qt_)); }
  void TearDown() override {
    // Archive controllers are closed first, while the Qt toolkit is still in use, and only then is
    // the toolkit unset.
    ArchiveController::CloseAll();
    UseToolkit(nullptr);
  }

  template <typename T>
  T* Main(const char* name) const {
    // findChild returns null when no child has this name or it is of another type, so callers
    // assert on the result before using it.
    return qt_.Window()->findChild<T*>(Utf8(name));
  }
  static QWidget* ArchiveWindow() { return test::ShownWindow("archiveWindow"); }
  template <typename T>
  static T* Part(const char* name) {
    return test::PartOf<T>("archiveWindow", name);
  }
  // This is the model the view shows, so the filter and sorting act on it: row counts and statuses
  // follow what is visible, not every recording.
  static QAbstractItemModel* Table() { return Part<QTableView>("table")->model(); }
  static QString Status(int row) { return Table()->index(row, kStatus).data().toString(); }
  // True only when there is at least one row and every row's status equals status exactly. An
  // empty table gives false, so waiting on this cannot pass before the rows appear.
  static bool AllRowsSay(const QString& status) {
    for (int row = 0; row < Table()->rowCount(); ++row) {
      if (Status(row) != status) return false;
    }
    return Table()->rowCount() > 0;
  }
  // Prefix match, because some statuses carry extra text after a fixed prefix, as the failed row
  // checked with startsWith shows.
  static bool AnyRowStartsWith(const QString& status) {
    for (int row = 0; row < Table()->rowCount(); ++row) {
      if (Status(row).startsWith(status)) return true;
    }
    return false;
  }
  static QString Summary() { return Part<QLabel>("summary")->text(); }
  static void Click(const char* name) {
    QTest::mouseClick(Part<QPushButton>(name), Qt::LeftButton);
  }

  // Types uid into the main window and presses "全部保存…"; the archive window, or null.
  QWidget* OpenArchive(const std::string& uid) {
    Main<QLineEdit>("编辑框2")->setText(Utf8(uid));
    QTest::mouseClick(Main<QPushButton>("全部保存…"), Qt::LeftButton);
    // Waits up to kLongWait for the archive window to be shown, then looks it up again for the
    // return value; gives null if it never appears.
    return QTest::qWaitFor([] { return ArchiveWindow() != nullptr; }, kLongWait) ? ArchiveWindow()
                                                                                 : nullptr;
  }
  // Opens the archive window for uid with dir as its folder and starts it.
  void StartArchive(const std::string& uid, const fs::path& dir) {
    // An ASSERT in a void helper only returns from the helper, not from the test, so callers keep
    // running and fail at their own checks on the missing window.
    ASSERT_NE(OpenArchive(uid), nullptr);
    Part<QLineEdit>("folder")->setText(Utf8(dir.string()));
    Click("start");
  }
  // The start button is disabled while a run goes on, so its being enabled again marks that the
  // run has ended.
  static bool Ended() { return Part<QPushButton>("start")->isEnabled(); }
  // Number of audio requests the fixture has recorded; tests compare it before and after a wait to
  // show that no new download started.
  std::size_t AudioRequests() const { return fixture_.RequestsTo("/audio/").size(); }
  // True if dir holds a non-empty .part file. The error_code overloads make a missing folder yield
  // no entries instead of throwing.
  static bool PartialsIn(const fs::path& dir) {
    std::error_code error;
    for (const auto& file : fs::directory_iterator(dir, error)) {
      if (file.path().extension() == ".part" && fs::file_size(file.path(), error) > 0) return true;
    }
    return false;
  }
  // Audio that arrives slowly enough to be caught downloading.
  void ServeSlowly(const std::vector<FakeRecording>& recordings) {
    // Paces the audio of these recordings. The tests that use this pair it with 40000-byte audio,
    // so a download stays in progress long enough to be seen and interrupted.
    fixture_.ServeSlowly(recordings, 1000, std::chrono::milliseconds(50));
  }

  test::ArchiveFixture fixture_;
  // Declared after fixture_ because its initializer reads fixture_'s folder, and members are
  // initialized in declaration order. HOME then points at that folder, which is why the proposed
  // archive folder is that folder joined with the uid.
  test::ScopedVariable home_{"HOME", fixture_.folder.Path().string()};
  // Declared last, so it is destroyed before home_ and fixture_.
  QtToolkit qt_;
};

TEST_F(ArchiveWindowTest, TheButtonSitsBelowSingleAndOpensTheWindowForAUserIdOnly) {
  auto* button = Main<QPushButton>("全部保存…");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget(), qt_.Window());
  EXPECT_EQ(button->text(), Utf8("全部保存…"));
  // The button must lie between y 392 and 427, inside the bottom band of the 428-pixel-high
  // window.
  EXPECT_GE(button->geometry().top(), 392);
  EXPECT_LE(button->geometry().bottom(), 427);
  EXPECT_EQ(qt_.Window()->size(), QSize(387, 428));

  const struct {
    const char* typed;
    const char* message;
  } refusals[] = {{"", "请先输入Singroveuid"}, {"abc", "Singroveuid只能是数字"}};
  for (const auto& refusal : refusals) {
    QString shown;
    // The answer is registered before the click because the box is shown during the click; it
    // keeps the text and accepts the box.
    test::WhenShown<QMessageBox>([&shown](QMessageBox* box) {
      shown = box->text();
      box->accept();
    });
    Main<QLineEdit>("编辑框2")->setText(refusal.typed);
    QTest::mouseClick(button, Qt::LeftButton);
    // Waiting on a non-empty text works because both expected messages are non-empty.
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }, kLongWait));
    EXPECT_EQ(shown, Utf8(refusal.message));
    EXPECT_EQ(ArchiveWindow(), nullptr);
  }

  fixture_.PutUser("10037", Recordings(2));
  QWidget* window = OpenArchive("10037");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->windowTitle().contains("10037"));
  EXPECT_FALSE(window->isModal());
  // The proposed folder is the uid under the HOME that home_ set.
  EXPECT_EQ(Part<QLineEdit>("folder")->text(), Utf8((fixture_.folder.Path() / "10037").string()));
  EXPECT_EQ(Part<QSpinBox>("jobs")->value(), 3);
  EXPECT_EQ(Part<QSpinBox>("jobs")->minimum(), 1);
  EXPECT_EQ(Part<QSpinBox>("jobs")->maximum(), 8);
  EXPECT_TRUE(Part<QCheckBox>("tags")->isChecked());
  // The main window stays usable: its buttons take clicks.
  EXPECT_TRUE(Main<QPushButton>("查询")->isEnabled());
}

TEST_F(ArchiveWindowTest, SavesEveryRecordingAndReopensOnTheCompleteFolderWithoutAudioRequests) {
  fixture_.PutUser("10037", Recordings(20));
  ASSERT_NE(OpenArchive("10037"), nullptr);
  const fs::path chosen = fixture_.folder.Path() / "chosen";
  fs::create_directory(chosen);
  // Answers the dialog by typing the path into its child named fileNameEdit and invoking accept,
  // the way a user would confirm it.
  test::WhenShown<QFileDialog>([&chosen](QFileDialog* dialog) {
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(Utf8(chosen.string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Click("chooseFolder");
  // The folder box may update only after the click returns, so the test waits for it before
  // asserting.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Part<QLineEdit>("folder")->text() == Utf8(chosen.string()); }, kLongWait));
  ASSERT_EQ(Part<QLineEdit>("folder")->text(), Utf8(chosen.string()));

  Click("start");
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));
  EXPECT_TRUE(AllRowsSay("已保存"));
  EXPECT_EQ(Table()->rowCount(), 20);
  EXPECT_EQ(Summary(), Utf8("完成：已保存 20 首，已存在 0 首，失败 0 首"));
  EXPECT_TRUE(Part<QLabel>("heading")->text().contains("User 10037"));
  EXPECT_TRUE(Part<QLabel>("overallText")->text().startsWith("20 / 20"));
  for (int k = 1; k <= 20; ++k)
    EXPECT_TRUE(fs::exists(chosen / ("Song " + std::to_string(k) + ".m4a")));

  // Sorting and the filter work on the proxy; the rows stay the model's.
  Part<QLineEdit>("filter")->setText("song 1");
  EXPECT_EQ(Table()->rowCount(), 11);  // 1, 10 to 19
  Part<QLineEdit>("filter")->clear();
  Part<QTableView>("table")->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(Table()->index(0, 0).data().toString(), "Song 20");

  // After a finished run, closing asks nothing and the window is gone at once.
  ArchiveWindow()->close();
  ASSERT_EQ(ArchiveWindow(), nullptr);
  // Taken before the second run, so only audio requests made by that run would change it.
  const std::size_t audioBefore = AudioRequests();
  StartArchive("10037", chosen);
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));
  EXPECT_TRUE(AllRowsSay("已存在"));
  // The second run finds every file present and fetches no audio. The play pages are not fetched
  // again either, so all 20 requests to /play come from the first run.
  EXPECT_EQ(AudioRequests(), audioBefore);
  EXPECT_EQ(fixture_.RequestsTo("/play").size(), 20u);  // from the first run only
  EXPECT_EQ(Summary(), Utf8("完成：已保存 0 首，已存在 20 首，失败 0 首"));
}

TEST_F(ArchiveWindowTest, PausesKeepingPartialsResumesWithRangeAndStops) {
  const std::vector<FakeRecording> recordings = Recordings(6, 40000);
  fixture_.PutUser("10037", recordings);
  ServeSlowly(recordings);
  const fs::path dir = fixture_.Dir();
  StartArchive("10037", dir);
  // Both waits are needed: a row must show downloading and a non-empty .part must exist before
  // pausing, so the pause interrupts something half-written.
  ASSERT_TRUE(QTest::qWaitFor([] { return AnyRowStartsWith("下载中"); }, kLongWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return PartialsIn(dir); }, kLongWait));

  Click("pause");
  EXPECT_FALSE(Part<QPushButton>("pause")->isEnabled());
  EXPECT_TRUE(Part<QPushButton>("resume")->isEnabled());
  // Running downloads wind down after the click, so the wait is for no row to be downloading
  // before the request count is taken.
  ASSERT_TRUE(QTest::qWaitFor([] { return !AnyRowStartsWith("下载中"); }, kLongWait));
  const std::size_t audioAtPause = AudioRequests();
  QTest::qWait(300);  // events go on; nothing new starts meanwhile
  EXPECT_EQ(AudioRequests(), audioAtPause);
  EXPECT_TRUE(PartialsIn(dir));

  Click("resume");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AudioRequests() > audioAtPause; }, kLongWait));
  bool resumedWithRange = false;
  for (const auto& request : fixture_.RequestsTo("/audio/")) {
    // Passes if any recorded audio request carries a Range header, which is how a download
    // continues from its .part.
    resumedWithRange = resumedWithRange || !request.HeaderValue("Range").empty();
  }
  EXPECT_TRUE(resumedWithRange);

  ASSERT_TRUE(QTest::qWaitFor([] { return AnyRowStartsWith("下载中"); }, kLongWait));
  // Stop is pressed while a download runs, so its .part stays behind and its row shows stopped.
  Click("stop");
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));
  EXPECT_TRUE(Summary().startsWith(Utf8("已停止：")));
  EXPECT_TRUE(PartialsIn(dir));
  EXPECT_TRUE(AnyRowStartsWith("已停止"));
}

TEST_F(ArchiveWindowTest, RetriesAFailedRow) {
  fixture_.PutUser("10037", Recordings(3));
  // A 404 for the second recording's page makes row 1 fail while rows 0 and 2 save.
  fixture_.service.Put("/play?s=s2", {.status = 404, .body = "gone"});
  StartArchive("10037", fixture_.Dir());
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));
  EXPECT_TRUE(Status(1).startsWith(Utf8("失败：")));
  EXPECT_EQ(Summary(), Utf8("完成：已保存 2 首，已存在 0 首，失败 1 首"));

  auto* table = Part<QTableView>("table");
  // Retry is enabled for the failed row only, not for a saved one.
  table->selectRow(0);
  EXPECT_FALSE(Part<QPushButton>("retry")->isEnabled());
  table->selectRow(1);
  ASSERT_TRUE(Part<QPushButton>("retry")->isEnabled());
  // Registers a working page for s2 before retrying; the fixture replaces the earlier 404 answer
  // for the same target.
  fixture_.service.PutSong("s2", "Song page", fixture_.service.Address(fixture_.AudioTarget("s2")));
  Click("retry");
  // The row turning saved and the run ending are waited on separately, so the summary is read only
  // after the retry run has finished.
  ASSERT_TRUE(QTest::qWaitFor([] { return Status(1) == Utf8("已保存"); }, kLongWait));
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));
  EXPECT_TRUE(fs::exists(fixture_.Dir() / "Song 2.m4a"));
  EXPECT_EQ(Summary(), Utf8("完成：已保存 3 首，已存在 0 首，失败 0 首"));
}

TEST_F(ArchiveWindowTest, SaysWhenTheFolderCatalogueCannotBeWrittenAndKeepsTheSavedFiles) {
  fixture_.PutUser("10037", Recordings(2));
  // The counts cannot be appended to a folder of their name.
  fs::create_directories(fixture_.Dir() / "singrove-counts.jsonl");
  StartArchive("10037", fixture_.Dir());
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));
  // The summary keeps the counts and adds a note naming the file that could not be written, while
  // the audio files stay.
  EXPECT_EQ(Summary(),
            Utf8("完成：已保存 2 首，已存在 0 首，失败 0 首；文件夹的目录页、播放列表或计数"
                 "没能写好（singrove-counts.jsonl），保存的歌曲不受影响"));
  EXPECT_TRUE(fs::exists(fixture_.Dir() / "Song 1.m4a"));
  EXPECT_TRUE(fs::exists(fixture_.Dir() / "Song 2.m4a"));
}

TEST_F(ArchiveWindowTest, ASecondArchiveIntoTheSameFolderIsRefused) {
  const std::vector<FakeRecording> recordings = Recordings(3, 40000);
  fixture_.PutUser("10037", recordings);
  fixture_.PutUser("10038", Recordings(2));
  ServeSlowly(recordings);
  StartArchive("10037", fixture_.Dir());
  QWidget* first = ArchiveWindow();
  ASSERT_TRUE(QTest::qWaitFor([] { return AnyRowStartsWith("下载中"); }, kLongWait));

  first->hide();  // ArchiveWindow() now finds the second one
  // Same folder as the still-running first window, so the second start is refused at once: no
  // rows, and the start button stays enabled.
  StartArchive("10038", fixture_.Dir());
  QWidget* second = ArchiveWindow();
  ASSERT_NE(second, first);
  EXPECT_EQ(Summary(), Utf8("这个文件夹已在另一个窗口中保存，不能同时开始"));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(Table()->rowCount(), 0);
  second->close();
  first->show();
}

TEST_F(ArchiveWindowTest, ClosingDuringARunAsksAndStoppingKeepsThePartials) {
  const std::vector<FakeRecording> recordings = Recordings(4, 40000);
  fixture_.PutUser("10037", recordings);
  ServeSlowly(recordings);
  const fs::path dir = fixture_.Dir();
  StartArchive("10037", dir);
  ASSERT_TRUE(QTest::qWaitFor([&] { return PartialsIn(dir); }, kLongWait));

  // Answering No to the close question keeps the window open and the run going.
  test::WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
  ArchiveWindow()->close();
  ASSERT_NE(ArchiveWindow(), nullptr);
  EXPECT_FALSE(Ended());

  // Yes closes the window and stops the run; the partials stay, and the count must not grow during
  // the wait that follows.
  test::WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  ArchiveWindow()->close();
  EXPECT_EQ(ArchiveWindow(), nullptr);
  const std::size_t audioAfterClose = AudioRequests();
  EXPECT_TRUE(PartialsIn(dir));
  QTest::qWait(200);
  EXPECT_EQ(AudioRequests(), audioAfterClose);
}

TEST_F(ArchiveWindowTest, ClosingTheMainWindowStopsTheArchiveAndKeepsThePartials) {
  const std::vector<FakeRecording> recordings = Recordings(4, 40000);
  fixture_.PutUser("10037", recordings);
  ServeSlowly(recordings);
  const fs::path dir = fixture_.Dir();
  bool wasDownloading = false;
  // The whole run is queued to the event loop that ProgramStart runs, so StartArchive and its
  // waits execute inside that loop, and closing the main window ends it.
  QTimer::singleShot(0, [&] {
    StartArchive("10037", dir);
    wasDownloading = QTest::qWaitFor([&] { return PartialsIn(dir); }, kLongWait);
    qt_.Window()->close();
  });
  // ProgramStart is given qt_ with no toolkit in use, and qt_ is put back afterwards for the
  // checks below and for TearDown.
  UseToolkit(nullptr);
  ASSERT_EQ(ProgramStart(qt_), 0);  // the loop ends with the main window
  UseToolkit(&qt_);
  // The outcome of the wait inside the loop is kept and checked here, after ProgramStart has
  // returned.
  EXPECT_TRUE(wasDownloading);
  EXPECT_EQ(ArchiveWindow(), nullptr);
  EXPECT_TRUE(PartialsIn(dir));
  // A request written just before the close may reach the server's count a moment after it:
  // count from when the server has read what was sent.
  QTest::qWait(100);
  const std::size_t audioAfterClose = AudioRequests();
  QTest::qWait(200);
  EXPECT_EQ(AudioRequests(), audioAfterClose);
}

// Takes the addresses the window asks the desktop to open.
class UrlCatcher final : public QObject {
  Q_OBJECT

 public:
  // Every URL handed to Open, in call order.
  QList<QUrl> opened;

 public slots:
  // Must be a slot, because setUrlHandler has Qt call it by name with the URL.
  void Open(const QUrl& url) { opened.append(url); }
};

TEST_F(ArchiveWindowTest, OpenFolderAsksTheDesktopToShowTheArchiveFolder) {
  fixture_.PutUser("10037", Recordings(1));
  ASSERT_NE(OpenArchive("10037"), nullptr);
  UrlCatcher catcher;
  // Routes file URLs to the catcher, so no folder is really opened; the handler is removed before
  // the checks.
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  const fs::path home = fixture_.folder.Path();
  fs::create_directories(home / "existing");
  // The proposed folder and a chosen one that are not there yet, and one that is.
  const fs::path folders[] = {home / "10037", home / "我的 歌" / "2024 年", home / "existing"};
  QList<QUrl> expected;
  for (const fs::path& folder : folders) {
    Part<QLineEdit>("folder")->setText(Utf8(folder.string()));
    Click("openFolder");
    expected.append(QUrl::fromLocalFile(Utf8(folder.string())));
    // Opening a folder that does not exist yet also creates it, which this checks for the first
    // two.
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(catcher.opened, expected);
  ASSERT_EQ(catcher.opened.size(), 3);
  // The path with spaces and non-ASCII characters comes back unchanged through the URL.
  EXPECT_EQ(catcher.opened[1].toLocalFile(), Utf8((home / "我的 歌" / "2024 年").string()));
  EXPECT_EQ(catcher.opened[1].scheme(), "file");
}

// Every control that takes input, in both windows, has a name a screen reader can say.
TEST_F(ArchiveWindowTest, EveryInteractiveControlOfBothWindowsHasAnAccessibleName) {
  fixture_.PutUser("10037", Recordings(2));
  StartArchive("10037", fixture_.Dir());
  ASSERT_TRUE(QTest::qWaitFor(Ended, kLongWait));

  // Only nodes with these roles must carry a non-empty accessible name.
  const QList<QAccessible::Role> interactive = {
      QAccessible::PushButton,  QAccessible::EditableText, QAccessible::CheckBox,
      QAccessible::SpinBox,     QAccessible::Table,        QAccessible::ComboBox,
      QAccessible::RadioButton, QAccessible::Slider,       QAccessible::ProgressBar};
  int checked = 0;
  std::function<void(QAccessibleInterface*, const QString&)> walk = [&](QAccessibleInterface* node,
                                                                        const QString& path) {
    // Invisible nodes and everything below them are skipped, as a screen reader would not reach
    // them.
    if (node == nullptr || node->state().invisible) return;
    const QString name = node->text(QAccessible::Name);
    // Path of object names, for the failure message only; a node without an object shows "?".
    const QString here = path + "/" + (node->object() ? node->object()->objectName() : "?");
    if (interactive.contains(node->role())) {
      ++checked;
      EXPECT_FALSE(name.trimmed().isEmpty()) << here.toStdString() << " role " << node->role();
    }
    if (node->role() == QAccessible::Table) return;  // its cells are its model's
    for (int k = 0; k < node->childCount(); ++k) walk(node->child(k), here);
  };
  walk(QAccessible::queryAccessibleInterface(qt_.Window()), "main");
  walk(QAccessible::queryAccessibleInterface(ArchiveWindow()), "archive");
  // At least 15 such controls across both windows, so a walk that reached too few nodes fails
  // instead of passing with nothing checked.
  EXPECT_GE(checked, 15);

  // What the issue names in particular: the boxes say what they ask for, not their group box.
  EXPECT_EQ(Main<QLineEdit>("编辑框2")->accessibleName(), Utf8("Singroveuid："));
  EXPECT_FALSE(Main<QLineEdit>("编辑框1")->accessibleDescription().isEmpty());
  // The status cell also gives its text as its accessible description.
  EXPECT_EQ(Table()->index(0, kStatus).data(Qt::AccessibleDescriptionRole).toString(),
            Utf8("已保存"));
}

}  // namespace
}  // namespace singrove

#include "ArchiveWindowTest.moc"
