/*
 * Records what the program shows an archive window and turns test calls into the user's actions.
 * The constructor starts the window in the ready phase, with the uid's default folder and the
 * proposed number of jobs. Program-side setters only store values, keeping every summary and
 * question. Each action first checks that events_ is still set, and for buttons that
 * ArchiveControlsIn enables them in the current phase, before it forwards to ArchiveWindowEvents.
 * Close, RequestClose and the destructor all go through Closing, which tells the program OnClosed
 * once.
 */
#include "platform/toolkit/headless/HeadlessArchiveWindow.h"

#include <utility>

#include "platform/files/MusicFolder.h"
#include "platform/toolkit/ArchiveControls.h"
#include "platform/toolkit/ArchiveTexts.h"

namespace singrove {

HeadlessArchiveWindow::HeadlessArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                             ArchiveWindowEvents* events)
    : events_(events), title_(ArchiveTitleText(uid)), jobsRange_(jobs), jobs_(jobs.proposed) {
  // The folder shown starts as DefaultArchiveFolder of the uid, formatted by ArchivePathText.
  SetFolder(ArchivePathText(DefaultArchiveFolder(uid)));
  SetHeading(uid, "");
  // Setting an empty overall fills overallText_ from the start instead of leaving it blank.
  SetOverall({});
  SetPhase(ArchivePhase::kReady);
}

HeadlessArchiveWindow::~HeadlessArchiveWindow() {
  Closing();
}

void HeadlessArchiveWindow::SetHeading(const std::string& uid, const std::string& profileTitle) {
  heading_ = ArchiveHeadingText(uid, profileTitle);
}

std::string HeadlessArchiveWindow::Folder() const {
  return folder_;
}

void HeadlessArchiveWindow::SetFolder(const std::string& folder) {
  folder_ = folder;
}

void HeadlessArchiveWindow::AddRows(const std::vector<ArchiveRow>& rows) {
  table_.Add(rows);
}

void HeadlessArchiveWindow::ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) {
  table_.Change(first, rows);
}

void HeadlessArchiveWindow::ClearRows() {
  table_.Clear();
}

void HeadlessArchiveWindow::SetOverall(const ArchiveOverall& overall) {
  overall_ = overall;
  overallText_ = ArchiveOverallText(overall);
}

void HeadlessArchiveWindow::SetPhase(ArchivePhase phase) {
  phase_ = phase;
}

void HeadlessArchiveWindow::SetSummary(const std::string& summary) {
  // Every summary is kept in order, and Summary returns the latest one.
  summaries_.push_back(summary);
}

bool HeadlessArchiveWindow::Ask(const std::string& question) {
  questions_.push_back(question);
  // answer_ stays false until AnswerQuestions, so unanswered questions count as no.
  return answer_;
}

void HeadlessArchiveWindow::SetChoices(const ArchiveChoices& choices) {
  folder_ = choices.folder;
  // The jobs pass through ArchiveJobsTyped with jobsRange_, as text typed into the jobs box would.
  jobs_ = ArchiveJobsTyped(std::to_string(choices.jobs), jobsRange_);
  tags_ = choices.tags;
}

void HeadlessArchiveWindow::SetFollowed(bool followed) {
  followed_ = followed;
}

void HeadlessArchiveWindow::OpenPage(const std::string& page) {
  pagesOpened_.push_back(page);
}

bool HeadlessArchiveWindow::SetFollow(bool followed) {
  // Refused when the window is closed or the box already holds that value, so OnFollowChanged
  // fires only on a real change.
  if (Open() == nullptr || followed == followed_) return false;
  followed_ = followed;
  // The jobs go through ArchiveJobsTyped with jobsRange_, as in Start, so a value set by SetJobs
  // reaches the program held to the range.
  const int jobs = ArchiveJobsTyped(std::to_string(jobs_), jobsRange_);
  Open()->OnFollowChanged(followed, {.folder = folder_, .jobs = jobs, .tags = tags_});
  return true;
}

bool HeadlessArchiveWindow::PressOpenPage() {
  if (Open() == nullptr) return false;
  Open()->OnOpenPage(folder_);
  return true;
}

void HeadlessArchiveWindow::Raise() {
  ++raised_;
}

void HeadlessArchiveWindow::Close() {
  Closing();
}

bool HeadlessArchiveWindow::Start() {
  // Refused unless the current phase enables the start button.
  if (Open() == nullptr || !ArchiveControlsIn(phase_).start) return false;
  const int jobs = ArchiveJobsTyped(std::to_string(jobs_), jobsRange_);
  Open()->OnStart({.folder = folder_, .jobs = jobs, .tags = tags_});
  return true;
}

bool HeadlessArchiveWindow::Pause() {
  if (Open() == nullptr || !ArchiveControlsIn(phase_).pause) return false;
  Open()->OnPause();
  return true;
}

bool HeadlessArchiveWindow::Resume() {
  if (Open() == nullptr || !ArchiveControlsIn(phase_).resume) return false;
  Open()->OnResume();
  return true;
}

bool HeadlessArchiveWindow::Stop() {
  if (Open() == nullptr || !ArchiveControlsIn(phase_).stop) return false;
  Open()->OnStop();
  return true;
}

bool HeadlessArchiveWindow::Retry(std::size_t row) {
  // The row is counted in the order rows were added; it must exist and have failed.
  if (Open() == nullptr || row >= table_.Size() ||
      table_.Row(row).status != ArchiveRowStatus::kFailed) {
    return false;
  }
  Open()->OnRetry(row);
  return true;
}

bool HeadlessArchiveWindow::OpenFolder() {
  if (Open() == nullptr) return false;
  // A folder is recorded only when ArchiveFolderToShow returns one for this window, and the result
  // says whether it did.
  const std::optional<std::filesystem::path> shown = ArchiveFolderToShow(*this);
  if (shown) foldersShown_.push_back(*shown);
  return shown.has_value();
}

bool HeadlessArchiveWindow::RequestClose() {
  // The program may keep the window open by returning false, and then nothing closes.
  if (Open() == nullptr || !Open()->OnCloseRequested()) return false;
  Closing();
  return true;
}

void HeadlessArchiveWindow::Tick() {
  if (Open() != nullptr) Open()->OnTick();
}

std::string HeadlessArchiveWindow::Cell(std::size_t row, int column) const {
  // A row past the table gives "" instead of reaching into the table.
  return row < table_.Size() ? ArchiveCellText(table_.Row(row), column) : std::string();
}

std::string HeadlessArchiveWindow::Summary() const {
  return summaries_.empty() ? std::string() : summaries_.back();
}

void HeadlessArchiveWindow::Closing() {
  // events_ is cleared before OnClosed, so a later Close or the destructor calls nothing, and
  // Closed is already true during the callback.
  if (ArchiveWindowEvents* events = std::exchange(events_, nullptr)) events->OnClosed();
}

}  // namespace singrove
