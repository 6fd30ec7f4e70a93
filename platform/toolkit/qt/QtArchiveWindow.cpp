/*
 * Builds the archive window's widgets and forwards the user's actions to ArchiveWindowEvents, each
 * only when events_ is set. The program's rows go into ArchiveTableModel, and the view reads them
 * through ArchiveTableProxy, which sorts and filters. Because of the proxy, any selected view row
 * is mapped back to a model row before its index is sent out or its status is read. SetPhase
 * enables controls from ArchiveControlsIn. UpdateRetry is run again whenever the selection or the
 * rows change, so the retry button tracks the status of the selected row.
 */
#include "platform/toolkit/qt/QtArchiveWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"
#include "platform/toolkit/FollowTexts.h"
#include "platform/toolkit/qt/ArchiveStatusDelegate.h"
#include "platform/toolkit/qt/ArchiveTableModel.h"
#include "platform/toolkit/qt/FlatProgress.h"
#include "platform/toolkit/qt/QtText.h"

namespace singrove {
QtArchiveWindow::QtArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                 ArchiveWindowEvents* events, QWidget* mainWindow)
    : QtTopLevelWindowOf(events, mainWindow, QStringLiteral("archiveWindow"),
                         Utf8ToQString(ArchiveTitleText(uid))) {
  // Build must run first, because the calls after it write into the widgets it creates.
  Build(jobs);
  SetFolder(ArchivePathText(DefaultArchiveFolder(uid)));
  // The profile title starts empty until the program supplies one through SetHeading.
  SetHeading(uid, "");
  // phase_ already starts as kReady, but this call is what sets the buttons' enabled states to
  // match it.
  SetPhase(ArchivePhase::kReady);
  StartTicks();
}

QtArchiveWindow::~QtArchiveWindow() {
  TellClosed();
}

void QtArchiveWindow::Build(const ArchiveJobs& jobs) {
  heading_ = Named(new QLabel(this), "heading", "用户");
  heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* folderLabel = new QLabel(Utf8ToQString(kArchiveWords.folder), this);
  folder_ =
      Named(new QLineEdit(this), "folder", kArchiveControlNames.folder, "作品保存到这个文件夹");
  folderLabel->setBuddy(folder_);
  chooseFolder_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.chooseFolder), this),
                        "chooseFolder", kArchiveControlNames.chooseFolder);
  openFolder_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.openFolder), this), "openFolder",
                      kArchiveWords.openFolder, "在文件管理器中打开保存的文件夹");
  openPage_ = Named(new QPushButton(Utf8ToQString(kFollowWords.openPage), this), "openPage",
                    kFollowWords.openPage, "在浏览器中打开文件夹的目录页 index.html");
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderLabel);
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(chooseFolder_);
  folderRow->addWidget(openFolder_);
  folderRow->addWidget(openPage_);

  auto* jobsLabel = new QLabel(Utf8ToQString(kArchiveWords.jobs), this);
  // The range text is built from the allowed job counts. The string lives until Build returns, so
  // its c_str stays valid for the call.
  const std::string jobsRange =
      "同时下载几首，" + std::to_string(jobs.fewest) + " 到 " + std::to_string(jobs.most);
  jobs_ = Named(new QSpinBox(this), "jobs", kArchiveControlNames.jobs, jobsRange.c_str());
  // The range is set before the value. A QSpinBox starts at 0 to 99, so a proposed count above 99
  // would otherwise be clamped.
  jobs_->setRange(jobs.fewest, jobs.most);
  jobs_->setValue(jobs.proposed);
  jobsLabel->setBuddy(jobs_);
  tags_ = Named(new QCheckBox(Utf8ToQString(kArchiveWords.tags), this), "tags",
                kArchiveControlNames.tags, "在保存的文件中写入歌名和歌曲页面地址");
  tags_->setChecked(true);
  follow_ = Named(new QCheckBox(Utf8ToQString(kFollowWords.archiveFollow), this), "follow", "关注",
                  "关注这位歌手：同步时把新作品保存到这个文件夹");
  auto* filterLabel = new QLabel(Utf8ToQString(kArchiveWords.filter), this);
  filter_ = Named(new QLineEdit(this), "filter", kArchiveControlNames.filter,
                  "只显示歌名含有这段文字的作品");
  filter_->setClearButtonEnabled(true);
  filterLabel->setBuddy(filter_);
  auto* optionsRow = new QHBoxLayout;
  optionsRow->addWidget(jobsLabel);
  optionsRow->addWidget(jobs_);
  optionsRow->addSpacing(12);
  optionsRow->addWidget(tags_);
  optionsRow->addSpacing(12);
  optionsRow->addWidget(follow_);
  optionsRow->addStretch(1);
  optionsRow->addWidget(filterLabel);
  optionsRow->addWidget(filter_);

  // The model gets the program's rows and the proxy sits between it and the view, so view row
  // numbers differ from model row numbers once the table is sorted or filtered.
  model_ = new ArchiveTableModel(this);
  proxy_ = new ArchiveTableProxy(model_, this);
  table_ = Named(new QTableView(this), "table", kArchiveWords.table,
                 "每首作品的歌名、留言、收听、大小和状态");
  table_->setModel(proxy_);
  table_->setItemDelegateForColumn(kArchiveStatus, new ArchiveStatusDelegate(table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSortingEnabled(true);
  // A sort section of -1 leaves the proxy unsorted, so rows keep the model's order until a header
  // is clicked.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // as listed
  // Fixed widths start at kArchiveComments, so the columns before it are not given a fixed width
  // here; the title column is set to stretch below.
  for (int column = kArchiveComments; column < kArchiveColumnCount; ++column) {
    table_->horizontalHeader()->resizeSection(
        column, kArchiveColumns[static_cast<std::size_t>(column)].width);
  }
  table_->horizontalHeader()->setSectionResizeMode(kArchiveTitle, QHeaderView::Stretch);
  table_->verticalHeader()->setDefaultSectionSize(24);
  table_->verticalHeader()->hide();
  // Flat scroll bars: the style's gradients would be painted on Qt's painting threads, which the
  // window then waits for, each time rows are added (see FlatProgress.h).
  table_->setStyleSheet(QStringLiteral(
      "QScrollBar { background: palette(base); width: 12px; height: 12px; }"
      "QScrollBar::handle { background: palette(mid); min-width: 24px; min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));

  overallBar_ = Named(new FlatProgressBar(this), "overallBar", kArchiveWords.overallBar);
  overallText_ = Named(new QLabel(this), "overallText", kArchiveControlNames.overallText);

  start_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.start), this), "start",
                 kArchiveWords.start);
  pause_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.pause), this), "pause",
                 kArchiveWords.pause, "正在下载的停下并保留已下载的部分，不再开始新的");
  resume_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.resume), this), "resume",
                  kArchiveWords.resume);
  stop_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.stop), this), "stop",
                kArchiveWords.stop, "结束这次保存；未完成的下载保留，下次继续");
  retry_ = Named(new QPushButton(Utf8ToQString(kArchiveWords.retry), this), "retry",
                 kArchiveWords.retry, "再次下载所选的失败作品");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {start_, pause_, resume_, stop_}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(retry_);

  summary_ = Named(new QLabel(this), "summary", kArchiveControlNames.summary);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The table's stretch of 1 gives it all spare height; the other rows keep their natural heights.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addLayout(folderRow);
  layout->addLayout(optionsRow);
  layout->addWidget(table_, 1);
  layout->addWidget(overallBar_);
  layout->addWidget(overallText_);
  layout->addLayout(buttons);
  layout->addWidget(summary_);
  resize(640, 520);

  connect(chooseFolder_, &QPushButton::clicked, this, &QtArchiveWindow::ChooseFolder);
  connect(openFolder_, &QPushButton::clicked, this, &QtArchiveWindow::OpenFolder);
  // Each lambda uses this window as its connection context, so the connection ends with the
  // window. Each lambda checks events_ because the window may have been given none.
  connect(openPage_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnOpenPage(Folder());
  });
  connect(follow_, &QCheckBox::clicked, this, [this](bool checked) {
    if (events_ != nullptr) events_->OnFollowChanged(checked, Choices());
  });
  // Filter text goes straight to the proxy, which hides non-matching rows without touching the
  // model.
  connect(filter_, &QLineEdit::textChanged, proxy_, &ArchiveTableProxy::SetFilter);
  connect(start_, &QPushButton::clicked, this, &QtArchiveWindow::Start);
  connect(pause_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnPause();
  });
  connect(resume_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnResume();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OnStop();
  });
  connect(retry_, &QPushButton::clicked, this, &QtArchiveWindow::RetrySelected);
  // A new selection can start or stop being a failed row, so the retry button is rechecked on each
  // selection change.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &QtArchiveWindow::UpdateRetry);
  // Nothing is selected yet, so this starts the retry button disabled.
  UpdateRetry();
}

void QtArchiveWindow::SetHeading(const std::string& uid, const std::string& profileTitle) {
  // The heading also becomes the label's accessible name, so assistive tools read the same words.
  const QString heading = Utf8ToQString(ArchiveHeadingText(uid, profileTitle));
  heading_->setText(heading);
  heading_->setAccessibleName(heading);
}

std::string QtArchiveWindow::Folder() const {
  return folder_->text().toStdString();
}

void QtArchiveWindow::SetFolder(const std::string& folder) {
  folder_->setText(Utf8ToQString(folder));
}

void QtArchiveWindow::AddRows(const std::vector<ArchiveRow>& rows) {
  model_->AddRows(rows);
}

// A changed status can make the selected row failed, or stop it being failed, without any change
// of selection, so the retry button is rechecked.
void QtArchiveWindow::ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) {
  model_->ChangeRows(first, rows);
  UpdateRetry();
}

void QtArchiveWindow::ClearRows() {
  model_->Clear();
  UpdateRetry();
}

void QtArchiveWindow::SetOverall(const ArchiveOverall& overall) {
  // The maximum is at least 1, so the bar's span stays positive. For example, done 30 of 120 gives
  // range 0 to 120 and value 30, which paints 250 thousandths, a quarter filled. Show does nothing
  // if both numbers are unchanged.
  overallBar_->Show(static_cast<int>(overall.done),
                    static_cast<int>(std::max<std::size_t>(overall.total, 1)));
  const QString text = Utf8ToQString(ArchiveOverallText(overall));
  overallText_->setText(text);
  // The bar's accessible description repeats the overall text, so the bar can be understood on its
  // own.
  overallBar_->setAccessibleDescription(text);
}

// Only the folder field, its chooser, the job count and the tags box follow states.settings; the
// follow box, the filter and the two open buttons are never disabled here.
void QtArchiveWindow::SetPhase(ArchivePhase phase) {
  phase_ = phase;
  const ArchiveControlStates states = ArchiveControlsIn(phase);
  start_->setEnabled(states.start);
  pause_->setEnabled(states.pause);
  resume_->setEnabled(states.resume);
  stop_->setEnabled(states.stop);
  for (QWidget* setting : std::initializer_list<QWidget*>{folder_, chooseFolder_, jobs_, tags_}) {
    setting->setEnabled(states.settings);
  }
}

void QtArchiveWindow::SetSummary(const std::string& summary) {
  summary_->setText(Utf8ToQString(summary));
  // The description is read back from the label after setText, so both hold the same converted
  // text.
  summary_->setAccessibleDescription(summary_->text());
}

bool QtArchiveWindow::Ask(const std::string& question) {
  return AskYesNo(question);
}

void QtArchiveWindow::SetChoices(const ArchiveChoices& choices) {
  SetFolder(choices.folder);
  // QSpinBox::setValue clamps to the range set in Build, so a saved job count outside it is shown
  // at the nearest bound.
  jobs_->setValue(choices.jobs);
  tags_->setChecked(choices.tags);
}

void QtArchiveWindow::SetFollowed(bool followed) {
  // setChecked does not emit clicked, so showing the saved state does not call OnFollowChanged
  // back.
  follow_->setChecked(followed);
}

void QtArchiveWindow::OpenPage(const std::string& page) {
  OpenWithSystem(ArchivePathOf(page));
}

void QtArchiveWindow::Raise() {
  BringForward();
}

void QtArchiveWindow::Close() {
  CloseNow();
}

void QtArchiveWindow::ChooseFolder() {
  const std::optional<QString> chosen =
      PickFolder(this, Utf8ToQString(kArchiveWords.chooseFolderTitle), folder_->text(),
                 QStringLiteral("folderDialog"));
  // An empty result leaves the typed folder as it was.
  if (chosen) folder_->setText(*chosen);
}

void QtArchiveWindow::OpenFolder() {
  // When ArchiveFolderToShow gives no path, nothing is opened.
  const std::optional<std::filesystem::path> shown = ArchiveFolderToShow(*this);
  if (shown) OpenWithSystem(*shown);
}

ArchiveChoices QtArchiveWindow::Choices() const {
  // The choices are read from the widgets at call time, so unsaved edits in the folder field are
  // included.
  return {
      .folder = folder_->text().toStdString(), .jobs = jobs_->value(), .tags = tags_->isChecked()};
}

void QtArchiveWindow::Start() {
  if (events_ != nullptr) events_->OnStart(Choices());
}

void QtArchiveWindow::RetrySelected() {
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  if (selected.isEmpty() || events_ == nullptr) return;
  // The table allows one selected row, so the front is that row. It is mapped through the proxy:
  // if sorting puts model row 5 at view row 0, OnRetry receives 5.
  const QModelIndex source = proxy_->mapToSource(selected.front());
  if (source.isValid()) events_->OnRetry(static_cast<std::size_t>(source.row()));
}

void QtArchiveWindow::UpdateRetry() {
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  bool failed = false;
  if (!selected.isEmpty()) {
    const QModelIndex source = proxy_->mapToSource(selected.front());
    // Status is read from the model row behind the selection; an index that fails to map leaves
    // retry disabled.
    failed = source.isValid() && model_->Row(source.row()).status == ArchiveRowStatus::kFailed;
  }
  retry_->setEnabled(failed);
}

}  // namespace singrove
