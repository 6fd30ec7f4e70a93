/*
 * Stands in for the follow window. Calls from the program are stored in plain fields, and each
 * user action is passed to the FollowWindowEvents pointer only while that pointer is set and, for
 * the flow buttons, only while FollowControlsIn for the current phase enables the control. Rows go
 * through NoteState, which keeps a per-uid history of state texts with no back-to-back repeats.
 * Closing clears the pointer before calling OnClosed. So OnClosed fires at most once, whether the
 * program closes the window, a close request is accepted or the window is destroyed, and every
 * action after that is refused.
 */
#include "platform/toolkit/headless/HeadlessFollowWindow.h"

#include <algorithm>
#include <utility>

#include "platform/toolkit/FollowTexts.h"

namespace singrove {

// Destruction counts as closing, so the program hears OnClosed if the window was still open.
HeadlessFollowWindow::~HeadlessFollowWindow() {
  Closing();
}

void HeadlessFollowWindow::SetRows(const std::vector<FollowRow>& rows) {
  rows_ = rows;
  // Every row given is noted, but a row whose state text equals its last noted text adds nothing
  // to the history.
  for (const FollowRow& row : rows_) NoteState(row);
}

void HeadlessFollowWindow::ChangeRow(const FollowRow& row) {
  // Every shown row with the same uid is replaced and noted; a uid not shown is ignored, so
  // ChangeRow never adds a row.
  for (FollowRow& shown : rows_) {
    if (shown.uid != row.uid) continue;
    shown = row;
    NoteState(row);
  }
}

void HeadlessFollowWindow::NoteState(const FollowRow& row) {
  const std::string text = FollowStateText(row);
  // Searching from the end compares with this uid's latest text only: texts A, A, B, A for one uid
  // are kept as A, B, A.
  const auto last = std::find_if(statesShown_.rbegin(), statesShown_.rend(),
                                 [&row](const auto& shown) { return shown.first == row.uid; });
  if (last == statesShown_.rend() || last->second != text) statesShown_.emplace_back(row.uid, text);
}

void HeadlessFollowWindow::SetPhase(FollowPhase phase) {
  phase_ = phase;
}

void HeadlessFollowWindow::SetSchedule(const FollowScheduleView& schedule) {
  schedule_ = schedule;
}

void HeadlessFollowWindow::SetSummary(const std::string& summary) {
  summaries_.push_back(summary);
}

bool HeadlessFollowWindow::Ask(const std::string& question) {
  questions_.push_back(question);
  // The standing answer set by AnswerQuestions, false until it is called; the question is recorded
  // either way.
  return answer_;
}

std::optional<std::string> HeadlessFollowWindow::AskText(const std::string& question,
                                                         const std::string& proposed) {
  questions_.push_back(question);
  // The proposed text is neither recorded nor used; the answer comes only from the queue.
  static_cast<void>(proposed);
  // An empty queue answers as a cancel, the same as a queued nullopt.
  if (textAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(textAnswers_.front());
  textAnswers_.pop_front();
  return answer;
}

std::optional<std::string> HeadlessFollowWindow::ChooseFolder(const std::string& proposed) {
  // Unlike AskText, the proposed folder is recorded, so FoldersProposed shows what the program
  // suggested.
  foldersProposed_.push_back(proposed);
  if (folderAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(folderAnswers_.front());
  folderAnswers_.pop_front();
  return answer;
}

void HeadlessFollowWindow::OpenPath(const std::string& path) {
  pathsOpened_.push_back(path);
}

void HeadlessFollowWindow::Raise() {
  ++raised_;
}

void HeadlessFollowWindow::Close() {
  Closing();
}

bool HeadlessFollowWindow::Add() {
  // Each flow action needs an open window and a phase that enables the control, as a disabled
  // button would ignore a press.
  if (Open() == nullptr || !FollowControlsIn(phase_).add) return false;
  Open()->OnAdd();
  return true;
}

bool HeadlessFollowWindow::Unfollow(const std::vector<std::string>& uids) {
  // Unlike Sync, Unfollow also refuses an empty selection; Sync passes an empty list on to OnSync.
  if (Open() == nullptr || !FollowControlsIn(phase_).unfollow || uids.empty()) return false;
  Open()->OnUnfollow(uids);
  return true;
}

bool HeadlessFollowWindow::Sync(const std::vector<std::string>& uids) {
  if (Open() == nullptr || !FollowControlsIn(phase_).sync) return false;
  Open()->OnSync(uids);
  return true;
}

bool HeadlessFollowWindow::Stop() {
  if (Open() == nullptr || !FollowControlsIn(phase_).stop) return false;
  Open()->OnStop();
  return true;
}

bool HeadlessFollowWindow::OpenFolder(const std::string& uid) {
  // The row actions ignore the phase and need only an open window and a shown row with that uid.
  if (Open() == nullptr || Row(uid) == nullptr) return false;
  Open()->OnOpenFolder(uid);
  return true;
}

bool HeadlessFollowWindow::OpenPage(const std::string& uid) {
  if (Open() == nullptr || Row(uid) == nullptr) return false;
  Open()->OnOpenPage(uid);
  return true;
}

bool HeadlessFollowWindow::OpenRow(const std::string& uid) {
  if (Open() == nullptr || Row(uid) == nullptr) return false;
  Open()->OnOpenRow(uid);
  return true;
}

bool HeadlessFollowWindow::SetDaily(bool daily, int hour, int minute) {
  if (Open() == nullptr || !FollowControlsIn(phase_).schedule) return false;
  // The shown schedule takes the new values before the program is told, so Schedule() already
  // matches when OnScheduleChanged runs.
  schedule_.daily = daily;
  schedule_.hour = hour;
  schedule_.minute = minute;
  Open()->OnScheduleChanged(daily, hour, minute);
  return true;
}

bool HeadlessFollowWindow::RequestClose() {
  // The program can veto the close by returning false, and the window then stays open.
  if (Open() == nullptr || !Open()->OnCloseRequested()) return false;
  Closing();
  return true;
}

void HeadlessFollowWindow::Tick() {
  if (Open() != nullptr) Open()->OnTick();
}

const FollowRow* HeadlessFollowWindow::Row(const std::string& uid) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [&uid](const FollowRow& row) { return row.uid == uid; });
  // The pointer points into rows_, so a later SetRows may leave it dangling.
  return found == rows_.end() ? nullptr : &*found;
}

std::vector<std::string> HeadlessFollowWindow::StatesShown(const std::string& uid) const {
  std::vector<std::string> states;
  for (const auto& [shownUid, text] : statesShown_) {
    if (shownUid == uid) states.push_back(text);
  }
  return states;
}

std::string HeadlessFollowWindow::Summary() const {
  // Gives an empty string when no summary was ever set.
  return summaries_.empty() ? std::string() : summaries_.back();
}

void HeadlessFollowWindow::Closing() {
  // std::exchange clears events_ before OnClosed runs, so a Close made from inside OnClosed finds
  // nothing to notify.
  if (FollowWindowEvents* events = std::exchange(events_, nullptr)) events->OnClosed();
}

}  // namespace singrove
