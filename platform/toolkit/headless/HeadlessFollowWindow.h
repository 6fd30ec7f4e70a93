#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/FollowWindow.h"

namespace singrove {

// A follow window without a window: it records what the program shows it (the rows, the phase,
// the schedule, every summary, question and path opened) and takes the user's actions as calls,
// with the rules of the windows on screen: a button that the phase disables refuses. Once closed
// it tells the program nothing more and refuses every action, but keeps what it showed.
class HeadlessFollowWindow final : public FollowWindow {
 public:
  explicit HeadlessFollowWindow(FollowWindowEvents* events) : events_(events) {}
  ~HeadlessFollowWindow() override;
  HeadlessFollowWindow(const HeadlessFollowWindow&) = delete;
  HeadlessFollowWindow& operator=(const HeadlessFollowWindow&) = delete;

  void SetRows(const std::vector<FollowRow>& rows) override;
  void ChangeRow(const FollowRow& row) override;
  void SetPhase(FollowPhase phase) override;
  void SetSchedule(const FollowScheduleView& schedule) override;
  void SetSummary(const std::string& summary) override;
  bool Ask(const std::string& question) override;
  std::optional<std::string> AskText(const std::string& question,
                                     const std::string& proposed) override;
  std::optional<std::string> ChooseFolder(const std::string& proposed) override;
  void OpenPath(const std::string& path) override;
  void Raise() override;
  void Close() override;

  // What the user does; each false when refused.
  bool Add();
  // Presses "取消关注", "立即同步", "打开文件夹", "打开目录页" with these rows selected.
  bool Unfollow(const std::vector<std::string>& uids);
  bool Sync(const std::vector<std::string>& uids = {});
  bool Stop();
  bool OpenFolder(const std::string& uid);
  bool OpenPage(const std::string& uid);
  // A double press on the row.
  bool OpenRow(const std::string& uid);
  // Sets the check box "每天自动同步" and the time.
  bool SetDaily(bool daily, int hour, int minute);
  // Asks to close the window, as its close box does; true when it closed.
  bool RequestClose();
  // The window's timer fires once.
  void Tick();
  // The answer to every yes-or-no question from now on (no until told).
  void AnswerQuestions(bool yes) { answer_ = yes; }
  // The answers to the next text questions and folder choices, in order; nothing cancels.
  void AnswerText(std::optional<std::string> text) { textAnswers_.push_back(std::move(text)); }
  void AnswerFolder(std::optional<std::string> folder) {
    folderAnswers_.push_back(std::move(folder));
  }

  // What the window shows.
  const std::vector<FollowRow>& Rows() const { return rows_; }
  // The row of uid; null when there is none.
  const FollowRow* Row(const std::string& uid) const;
  // Every state text the row of uid showed, in order (repeats left out).
  std::vector<std::string> StatesShown(const std::string& uid) const;
  FollowPhase Phase() const { return phase_; }
  const FollowScheduleView& Schedule() const { return schedule_; }
  std::string Summary() const;
  const std::vector<std::string>& Summaries() const { return summaries_; }
  const std::vector<std::string>& Questions() const { return questions_; }
  // The folders proposed by folder choices, in order.
  const std::vector<std::string>& FoldersProposed() const { return foldersProposed_; }
  const std::vector<std::string>& PathsOpened() const { return pathsOpened_; }
  int Raised() const { return raised_; }
  bool Closed() const { return events_ == nullptr; }

 private:
  FollowWindowEvents* Open() const { return events_; }
  void Closing();
  void NoteState(const FollowRow& row);

  FollowWindowEvents* events_;
  std::vector<FollowRow> rows_;
  std::vector<std::pair<std::string, std::string>> statesShown_;  // uid, state text
  FollowPhase phase_ = FollowPhase::kIdle;
  FollowScheduleView schedule_;
  std::vector<std::string> summaries_;
  std::vector<std::string> questions_;
  std::vector<std::string> foldersProposed_;
  std::vector<std::string> pathsOpened_;
  std::deque<std::optional<std::string>> textAnswers_;
  std::deque<std::optional<std::string>> folderAnswers_;
  bool answer_ = false;
  int raised_ = 0;
};

}  // namespace singrove
