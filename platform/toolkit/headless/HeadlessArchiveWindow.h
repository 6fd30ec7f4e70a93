#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/toolkit/ArchiveTable.h"
#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// An archive window without a window: it records what the program shows it (the heading, the
// folder, the rows and their texts, the overall line, the phase, every summary and question) and
// takes the user's actions as calls, with the rules of the windows on screen: a button that the
// phase disables refuses, and retry takes a failed row only. Once closed it tells the program
// nothing more and refuses every action, but keeps what it showed.
class HeadlessArchiveWindow final : public ArchiveWindow {
 public:
  HeadlessArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                        ArchiveWindowEvents* events);
  ~HeadlessArchiveWindow() override;
  HeadlessArchiveWindow(const HeadlessArchiveWindow&) = delete;
  HeadlessArchiveWindow& operator=(const HeadlessArchiveWindow&) = delete;

  void SetHeading(const std::string& uid, const std::string& profileTitle) override;
  std::string Folder() const override;
  void SetFolder(const std::string& folder) override;
  void AddRows(const std::vector<ArchiveRow>& rows) override;
  void ChangeRows(std::size_t first, const std::vector<ArchiveRow>& rows) override;
  void ClearRows() override;
  void SetOverall(const ArchiveOverall& overall) override;
  void SetPhase(ArchivePhase phase) override;
  void SetSummary(const std::string& summary) override;
  bool Ask(const std::string& question) override;
  void SetChoices(const ArchiveChoices& choices) override;
  void SetFollowed(bool followed) override;
  void OpenPage(const std::string& page) override;
  void Raise() override;
  void Close() override;

  // What the user does; each false when refused.
  // Presses start with the folder, jobs and tags as set.
  bool Start();
  bool Pause();
  bool Resume();
  bool Stop();
  // Selects row (as added) and presses retry.
  bool Retry(std::size_t row);
  // Presses "打开文件夹": the folder is made when missing and recorded as shown.
  bool OpenFolder();
  // Sets the check box "关注（定时同步）" to followed; false when it already was.
  bool SetFollow(bool followed);
  // Presses "打开目录页".
  bool PressOpenPage();
  // Asks to close the window, as its close box does; true when it closed.
  bool RequestClose();
  // The window's timer fires once.
  void Tick();
  // Types into the jobs box (held to the range on start) and sets the tags box.
  void SetJobs(int jobs) { jobs_ = jobs; }
  void SetTags(bool tags) { tags_ = tags; }
  // The answer to every question from now on (no until told).
  void AnswerQuestions(bool yes) { answer_ = yes; }

  // What the window shows.
  const std::string& Title() const { return title_; }
  const std::string& Heading() const { return heading_; }
  const ArchiveJobs& JobsRange() const { return jobsRange_; }
  int Jobs() const { return jobs_; }
  bool Tags() const { return tags_; }
  const ArchiveTable& Table() const { return table_; }
  // The text of the cell of row (as added) in column.
  std::string Cell(std::size_t row, int column) const;
  const ArchiveOverall& Overall() const { return overall_; }
  const std::string& OverallText() const { return overallText_; }
  ArchivePhase Phase() const { return phase_; }
  // The summary line now, and every text it took.
  std::string Summary() const;
  const std::vector<std::string>& Summaries() const { return summaries_; }
  const std::vector<std::string>& Questions() const { return questions_; }
  const std::vector<std::filesystem::path>& FoldersShown() const { return foldersShown_; }
  int Raised() const { return raised_; }
  bool Followed() const { return followed_; }
  // Every page opened, as the program named it.
  const std::vector<std::string>& PagesOpened() const { return pagesOpened_; }
  bool Closed() const { return events_ == nullptr; }

 private:
  // The program's events while the window is open; null once closed.
  ArchiveWindowEvents* Open() const { return events_; }
  void Closing();

  ArchiveWindowEvents* events_;
  std::string title_;
  std::string heading_;
  std::string folder_;
  ArchiveJobs jobsRange_;
  int jobs_;
  bool tags_ = true;
  ArchiveTable table_;
  ArchiveOverall overall_;
  std::string overallText_;
  ArchivePhase phase_ = ArchivePhase::kReady;
  std::vector<std::string> summaries_;
  std::vector<std::string> questions_;
  std::vector<std::filesystem::path> foldersShown_;
  bool answer_ = false;
  int raised_ = 0;
  bool followed_ = false;
  std::vector<std::string> pagesOpened_;
};

}  // namespace singrove
