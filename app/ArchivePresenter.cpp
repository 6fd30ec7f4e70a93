/*
 * Keeps each row's item state by index and turns the run's batches into row changes, counting
 * ended and fetched items as their states change. Apply handles changed rows before added ones and
 * groups consecutive changed indices into one ChangeRows call. It adds rows only when a batch
 * continues the list. ShowProgress samples the meter and then draws the overall line; ShowEnd
 * draws the last line and the summary. With no window, Apply keeps only the catalogue failure.
 */
#include "app/ArchivePresenter.h"

#include <algorithm>

namespace singrove {
namespace {

using archive::ArchiveItem;
using archive::ItemState;

ArchiveRowStatus RowStatus(ItemState state) {
  switch (state) {
    case ItemState::kQueued:
      return ArchiveRowStatus::kQueued;
    case ItemState::kResolving:
      return ArchiveRowStatus::kResolving;
    case ItemState::kWaiting:
      return ArchiveRowStatus::kWaiting;
    case ItemState::kDownloading:
      return ArchiveRowStatus::kDownloading;
    case ItemState::kRetryWaiting:
      return ArchiveRowStatus::kRetrying;
    case ItemState::kPresent:
      return ArchiveRowStatus::kPresent;
    case ItemState::kSaved:
      return ArchiveRowStatus::kSaved;
    case ItemState::kFailed:
      return ArchiveRowStatus::kFailed;
    case ItemState::kStopped:
      return ArchiveRowStatus::kStopped;
    case ItemState::kGone:
      return ArchiveRowStatus::kGone;
  }
  // Reached only for a value outside the states listed above.
  return ArchiveRowStatus::kQueued;
}

ArchiveRow RowOf(const ArchiveItem& item) {
  ArchiveRow row{.title = item.title,
                 .comments = item.comments,
                 .plays = item.plays,
                 .size = item.size,
                 .status = RowStatus(item.state),
                 .received = item.received,
                 .reason = item.reason};
  // A positive byte count replaces the listed size.
  if (item.bytes > 0) row.size = item.bytes;
  return row;
}

bool Fetched(ItemState state) {
  // Present items are not fetched, matching the meter's count of recordings fetched this run.
  return state == ItemState::kSaved || state == ItemState::kFailed;
}

}  // namespace

void ArchivePresenter::Begin() {
  states_.clear();
  worksCount_ = 0;
  endedCount_ = 0;
  fetched_ = 0;
  listingProblems_.clear();
  meter_.Begin(ArchiveMeter::Clock::now());
  if (window_ == nullptr) return;
  window_->ClearRows();
  window_->SetSummary("");
}

void ArchivePresenter::Apply(const ArchiveChanges& changes) {
  if (changes.catalogueFailed) catalogueFailed_ = *changes.catalogueFailed;
  if (window_ == nullptr) return;
  if (changes.listing) {
    // A negative works count becomes zero.
    worksCount_ = static_cast<std::size_t>(std::max(changes.listing->worksCount, 0));
    listingProblems_ = changes.listing->problems;
    window_->SetHeading(uid_, changes.listing->profileTitle);
  }

  std::size_t first = 0;
  std::vector<ArchiveRow> batch;
  const auto flush = [&] {
    if (!batch.empty()) window_->ChangeRows(first, batch);
    batch.clear();
  };
  for (const auto& [index, item] : changes.changed) {
    // Indices beyond the rows known are skipped.
    if (index >= states_.size()) continue;
    Note(index, item.state);
    // std::map gives ascending indices. For example, 4, 5, 6 and 9 give ChangeRows(4, three rows),
    // then ChangeRows(9, one row).
    if (batch.empty() || index != first + batch.size()) {
      flush();
      first = index;
    }
    batch.push_back(RowOf(item));
  }
  flush();

  // A batch whose first index is not the current row count is dropped, so rows stay in index
  // order.
  if (!changes.added.empty() && changes.firstAdded == states_.size()) {
    std::vector<ArchiveRow> rows;
    rows.reserve(changes.added.size());
    for (const ArchiveItem& item : changes.added) {
      // Pushed as queued so that Note counts the item's real state as a change from queued.
      states_.push_back(ItemState::kQueued);
      Note(states_.size() - 1, item.state);
      rows.push_back(RowOf(item));
    }
    window_->AddRows(rows);
  }
}

bool ArchivePresenter::Failed(std::size_t row) const {
  return row < states_.size() && states_[row] == ItemState::kFailed;
}

void ArchivePresenter::Note(std::size_t index, ItemState state) {
  const ItemState before = states_[index];
  if (before == state) return;
  // A retried failure that leaves the failed state gives back its ended and fetched counts; the
  // check on fetched_ keeps it from wrapping below zero.
  if (archive::Ended(before)) --endedCount_;
  if (archive::Ended(state)) ++endedCount_;
  if (Fetched(state) && !Fetched(before)) ++fetched_;
  if (Fetched(before) && !Fetched(state) && fetched_ > 0) --fetched_;
  states_[index] = state;
}

void ArchivePresenter::ShowOverall(std::uint64_t bytesReceived, bool moving) {
  if (window_ == nullptr) return;
  // For example, 40 listed works with 12 rows so far give a total of 40; with 15 ended, 25 remain
  // for the time left.
  const std::size_t total = std::max(states_.size(), worksCount_);
  ArchiveOverall overall{.done = endedCount_, .total = total, .bytes = bytesReceived};
  if (moving) {
    overall.bytesPerSecond = meter_.BytesPerSecond();
    overall.secondsLeft = meter_.SecondsLeft(total - std::min(total, endedCount_));
  }
  window_->SetOverall(overall);
}

void ArchivePresenter::ShowProgress(std::uint64_t bytesReceived, bool moving) {
  meter_.Sample(ArchiveMeter::Clock::now(), bytesReceived, fetched_);
  ShowOverall(bytesReceived, moving);
}

void ArchivePresenter::ShowPhase(ArchivePhase phase) {
  if (window_ != nullptr) window_->SetPhase(phase);
}

void ArchivePresenter::ShowEnd(const archive::ArchiveTotals& totals, bool stopped,
                               std::uint64_t bytesReceived) {
  ShowPhase(ArchivePhase::kEnded);
  ShowOverall(bytesReceived, false);
  std::string summary = Summary(totals, stopped, listingProblems_);
  // The catalogue note is added after the counts and does not change them.
  if (!catalogueFailed_.empty()) {
    summary +=
        "；文件夹的目录页、播放列表或计数没能写好（" + catalogueFailed_ + "），保存的歌曲不受影响";
  }
  Say(summary);
}

void ArchivePresenter::SayChooseAFolder() {
  Say("请先选择保存的文件夹");
}

void ArchivePresenter::SayFolderInUse(bool inThisProgram) {
  Say(inThisProgram ? "这个文件夹已在另一个窗口中保存，不能同时开始"
                    : "这个文件夹正在被其他程序使用，不能同时开始");
}

void ArchivePresenter::SayStopping() {
  Say("正在停止…");
}

void ArchivePresenter::SayCannotStart(const std::string& error) {
  Say("不能开始：" + error);
}

bool ArchivePresenter::AskToStopAndClose() {
  // With no window, the answer counts as yes, so closing goes ahead.
  return window_ == nullptr ||
         window_->Ask("存档正在进行。要停止并关闭吗？\n未完成的下载会保留，下次从断点继续。");
}

void ArchivePresenter::Say(const std::string& summary) {
  if (window_ != nullptr) window_->SetSummary(summary);
}

std::string ArchivePresenter::Summary(const archive::ArchiveTotals& totals, bool stopped,
                                      const std::vector<std::string>& listingProblems) {
  std::string summary = (stopped ? "已停止：" : "完成：") + std::string("已保存 ") +
                        std::to_string(totals.saved) + " 首，已存在 " +
                        std::to_string(totals.present) + " 首，失败 " +
                        std::to_string(totals.failed) + " 首";
  // Removed recordings are named only when there are any, and only the first listing problem is
  // shown.
  if (totals.gone > 0) summary += "，已下架 " + std::to_string(totals.gone) + " 首";
  if (stopped) summary += "；未完成的下载已保留，下次继续";
  if (!listingProblems.empty()) summary += "；列表没有读全：" + listingProblems.front();
  if (totals.suspicious) summary += "；列表看起来不对，这次没有标记已下架";
  return summary;
}

}  // namespace singrove
