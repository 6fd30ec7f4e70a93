/*
 * Builds the follow window, whose table shows FollowTableModel rows through a
 * QSortFilterProxyModel sorted by kSortRole. Button clicks, table activation and schedule edits go
 * to FollowWindowEvents as lists of uids or plain values, each only when events_ is set. Selected
 * maps the selected view rows back to model rows, and UpdateButtons combines the phase's control
 * states with the selection and the row count. SetRows and SetPhase rerun UpdateButtons.
 * SetSchedule loads the program's schedule with the widgets' signals blocked. AskText and
 * ChooseFolder run modal dialogs and return no value when cancelled.
 */
#include "platform/toolkit/qt/QtFollowWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/qt/ArchiveStatusDelegate.h"
#include "platform/toolkit/qt/FollowTableModel.h"
#include "platform/toolkit/qt/QtText.h"

namespace singrove {
namespace {

// The accessible name drops a trailing ellipsis, so a label ending in "…" is read without it. The
// cut uses the ellipsis literal's own byte size in the encoded string, not a single char.
QPushButton* Button(QWidget* parent, const char* text, const char* objectName,
                    const char* description) {
  std::string name = text;
  if (name.ends_with("…")) name.resize(name.size() - std::string("…").size());
  return Named(new QPushButton(Utf8ToQString(text), parent), objectName, name.c_str(), description);
}

}  // namespace

QtFollowWindow::QtFollowWindow(FollowWindowEvents* events, QWidget* mainWindow)
    : QtTopLevelWindowOf(events, mainWindow, QStringLiteral("followWindow"),
                         Utf8ToQString(kFollowWords.title)) {
  // SetPhase runs UpdateButtons, which needs the widgets that Build has just created.
  Build();
  SetPhase(FollowPhase::kIdle);
  StartTicks();
}

QtFollowWindow::~QtFollowWindow() {
  TellClosed();
}

void QtFollowWindow::Build() {
  model_ = new FollowTableModel(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  // The proxy sorts by kSortRole, where recordings are numbers, instead of by the shown text.
  proxy_->setSortRole(FollowTableModel::kSortRole);
  table_ =
      Named(new QTableView(this), "table", kFollowWords.table,
            "歌手、Singroveuid、文件夹、作品数、上次同步和同步状态；双击或回车打开歌手的存档窗口");
  table_->setModel(proxy_);
  table_->setItemDelegateForColumn(kFollowState, new ArchiveStatusDelegate(table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several singers can be selected at once, for unfollowing or syncing them together.
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSortingEnabled(true);
  // A sort section of -1 leaves rows in the program's list order until a header is clicked.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // the list's order
  table_->horizontalHeader()->setSectionResizeMode(kFollowFolder, QHeaderView::Stretch);
  table_->horizontalHeader()->resizeSection(kFollowName, 110);
  table_->horizontalHeader()->resizeSection(kFollowUid, 90);
  table_->horizontalHeader()->resizeSection(kFollowRecordings, 50);
  table_->horizontalHeader()->resizeSection(kFollowLastSync, 190);
  table_->horizontalHeader()->resizeSection(kFollowState, 130);
  table_->verticalHeader()->setDefaultSectionSize(24);
  table_->verticalHeader()->hide();

  add_ = Button(this, kFollowWords.add, "add", "关注一位歌手：输入Singroveuid，再选择文件夹");
  unfollow_ = Button(this, kFollowWords.unfollow, "unfollow", "不再关注所选的歌手；文件都保留");
  sync_ = Button(this, kFollowWords.sync, "sync", "同步所选的歌手；没有选择时同步全部");
  stop_ = Button(this, kFollowWords.stop, "stop", "停止同步；未完成的下载保留，下次继续");
  openFolder_ =
      Button(this, kFollowWords.openFolder, "openFolder", "在文件管理器中打开所选歌手的文件夹");
  openPage_ = Button(this, kFollowWords.openPage, "openPage", "在浏览器中打开所选歌手的目录页");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {add_, unfollow_, sync_, stop_}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(openFolder_);
  buttons->addWidget(openPage_);

  daily_ = Named(new QCheckBox(Utf8ToQString(kFollowWords.daily), this), "daily",
                 kFollowWords.daily, "每天在所选的时间同步全部关注的歌手");
  time_ = Named(new QTimeEdit(QTime(3, 0), this), "time", kFollowWords.time, "每天同步的时间");
  time_->setDisplayFormat(QStringLiteral("HH:mm"));
  scheduleText_ = Named(new QLabel(this), "scheduleText", kFollowWords.scheduleLine);
  scheduleText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* scheduleRow = new QHBoxLayout;
  scheduleRow->addWidget(daily_);
  scheduleRow->addWidget(time_);
  scheduleRow->addSpacing(12);
  scheduleRow->addWidget(scheduleText_, 1);

  summary_ = Named(new QLabel(this), "summary", kArchiveControlNames.summary);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  layout->addLayout(scheduleRow);
  layout->addWidget(summary_);
  resize(760, 420);

  // Gives the uid of the first selected row in table order, or an empty string when nothing is
  // selected. Both open buttons capture it by value.
  const auto first = [this] {
    const std::vector<std::string> selected = Selected();
    return selected.empty() ? std::string() : selected.front();
  };
  connect(add_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnAdd();
  });
  connect(unfollow_, &QPushButton::clicked, this, [this] {
    // Unfollow is sent only with a selection. Sync below passes the list as it is, empty included.
    if (events_ != nullptr && !Selected().empty()) events_->OnUnfollow(Selected());
  });
  connect(sync_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnSync(Selected());
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnStop();
  });
  connect(openFolder_, &QPushButton::clicked, this, [this, first] {
    if (events_ != nullptr && !first().empty()) events_->OnOpenFolder(first());
  });
  connect(openPage_, &QPushButton::clicked, this, [this, first] {
    if (events_ != nullptr && !first().empty()) events_->OnOpenPage(first());
  });
  // The activated index belongs to the proxy and is mapped to the model row before that row's uid
  // is read.
  connect(table_, &QTableView::activated, this, [this](const QModelIndex& index) {
    const QModelIndex source = proxy_->mapToSource(index);
    if (events_ != nullptr && source.isValid()) events_->OnOpenRow(model_->Row(source.row()).uid);
  });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &QtFollowWindow::UpdateButtons);
  connect(daily_, &QCheckBox::clicked, this, &QtFollowWindow::ScheduleChanged);
  // A time edit is reported only while daily syncing is on. Turning daily on through the checkbox
  // sends the time that is then shown.
  connect(time_, &QTimeEdit::editingFinished, this, [this] {
    if (daily_->isChecked()) ScheduleChanged();
  });
}

std::vector<std::string> QtFollowWindow::Selected() const {
  std::vector<std::string> uids;
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  // selectedRows gives no guaranteed order, so rows are sorted by view row. Selecting view rows 3
  // and then 1 yields the uid at row 1 first.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : rows) {
    const QModelIndex source = proxy_->mapToSource(index);
    if (source.isValid()) uids.push_back(model_->Row(source.row()).uid);
  }
  return uids;
}

void QtFollowWindow::UpdateButtons() {
  const FollowControlStates states = FollowControlsIn(phase_);
  const bool selected = !Selected().empty();
  add_->setEnabled(states.add);
  unfollow_->setEnabled(states.unfollow && selected);
  // Sync needs at least one followed singer but no selection, since an empty selection is passed
  // on as is. The open buttons depend only on the selection and ignore the phase.
  sync_->setEnabled(states.sync && model_->rowCount() > 0);
  stop_->setEnabled(states.stop);
  openFolder_->setEnabled(selected);
  openPage_->setEnabled(selected);
  daily_->setEnabled(states.schedule);
  time_->setEnabled(states.schedule);
}

void QtFollowWindow::ScheduleChanged() {
  if (events_ == nullptr) return;
  events_->OnScheduleChanged(daily_->isChecked(), time_->time().hour(), time_->time().minute());
}

void QtFollowWindow::SetRows(const std::vector<FollowRow>& rows) {
  model_->SetRows(rows);
  // A model reset drops the selection, so the buttons that depend on it are recomputed.
  UpdateButtons();
}

void QtFollowWindow::ChangeRow(const FollowRow& row) {
  // The row count and selection stay the same, so the buttons are left as they are.
  model_->ChangeRow(row);
}

void QtFollowWindow::SetPhase(FollowPhase phase) {
  phase_ = phase;
  UpdateButtons();
}

void QtFollowWindow::SetSchedule(const FollowScheduleView& schedule) {
  // The blockers keep daily_ and time_ from emitting anything while the program's values are
  // applied, and release them when the function returns.
  const QSignalBlocker blockDaily(daily_);
  const QSignalBlocker blockTime(time_);
  daily_->setChecked(schedule.daily);
  time_->setTime(QTime(schedule.hour, schedule.minute));
  const QString text = Utf8ToQString(FollowScheduleText(schedule));
  scheduleText_->setText(text);
  scheduleText_->setAccessibleDescription(text);
}

void QtFollowWindow::SetSummary(const std::string& summary) {
  summary_->setText(Utf8ToQString(summary));
  summary_->setAccessibleDescription(summary_->text());
}

bool QtFollowWindow::Ask(const std::string& question) {
  return AskYesNo(question);
}

std::optional<std::string> QtFollowWindow::AskText(const std::string& question,
                                                   const std::string& proposed) {
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("textDialog"));
  dialog.setWindowTitle(windowTitle());
  dialog.setLabelText(Utf8ToQString(question));
  dialog.setTextValue(Utf8ToQString(proposed));
  // Cancelling gives no value. An accepted empty entry gives an empty string, so the caller can
  // tell the two apart.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

std::optional<std::string> QtFollowWindow::ChooseFolder(const std::string& proposed) {
  // The proposed folder need not exist yet: it is shown as a path to keep or change.
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("folderDialog"));
  dialog.setWindowTitle(Utf8ToQString(kFollowWords.chooseFolderTitle));
  auto* folder =
      Named(new QLineEdit(Utf8ToQString(proposed), &dialog), "folder", kArchiveControlNames.folder);
  auto* choose = Named(new QPushButton(Utf8ToQString(kArchiveWords.chooseFolder), &dialog),
                       "chooseFolder", kArchiveControlNames.chooseFolder);
  auto* answer = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(Utf8ToQString(kArchiveWords.folder), &dialog));
  row->addWidget(folder, 1);
  row->addWidget(choose);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(row);
  layout->addWidget(answer);
  // The width is fixed at 520 so long paths fit; the height comes from the dialog's size hint.
  dialog.resize(520, dialog.sizeHint().height());
  connect(answer, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(answer, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The lambda holds the dialog by reference; this is sound because it can only run during exec,
  // while the dialog is alive.
  connect(choose, &QPushButton::clicked, &dialog, [&dialog, folder] {
    const std::optional<QString> chosen =
        PickFolder(&dialog, Utf8ToQString(kFollowWords.chooseFolderTitle), folder->text());
    if (chosen) folder->setText(*chosen);
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The text is returned as typed, which may be empty or a folder that does not exist.
  return folder->text().toStdString();
}

void QtFollowWindow::OpenPath(const std::string& path) {
  OpenWithSystem(ArchivePathOf(path));
}

void QtFollowWindow::Raise() {
  BringForward();
}

void QtFollowWindow::Close() {
  CloseNow();
}

}  // namespace singrove
