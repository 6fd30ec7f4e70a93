/*
 * Implements the Toolkit interface over in-memory state. LoadWindow copies the window description,
 * fills the edit boxes and builds the grid table, and the user-action methods then find controls
 * in that copy and run their handlers. Captions, messages, save-dialog requests and delays are
 * recorded; save dialogs are answered by the callback set with AnswerSaveDialog, and pending
 * events by the one set with WhilePendingEvents. Dialogs, messages and delays do nothing once
 * StopRequested() is true. Opened windows are owned here and handed out as raw pointers.
 */
#include "platform/toolkit/headless/HeadlessToolkit.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/events/EventHook.h"

namespace singrove {
namespace {

// The longest sleep between two rounds of event processing during a delay.
constexpr std::chrono::milliseconds kDelaySlice{10};

bool Inside(int index, std::size_t size) {
  // Negative indices are rejected before the unsigned cast, which would otherwise turn them into
  // huge values.
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

HeadlessToolkit::HeadlessToolkit(HeadlessOptions options) : options_(options) {}

void HeadlessToolkit::LoadWindow(const WindowDescription& window) {
  window_ = window;
  caption_ = window.caption;
  for (const ControlDescription& control : window_.controls) {
    // Only described edit boxes get entries in the map, so SetEditText on any other name fails.
    if (control.kind == ControlKind::EditBox) editTexts_[control.name] = control.text;
    if (control.kind == ControlKind::Grid) {
      // With several grids, the last one described sets the table; negative columns become zero,
      // and at least one row is always present.
      columns_ = std::max(control.grid.columns, 0);
      defaultColumnWidth_ = control.grid.columnWidth;
      rows_.assign(static_cast<std::size_t>(std::max(control.grid.rows, 1)),
                   std::vector<Text>(static_cast<std::size_t>(columns_)));
      columnWidths_.assign(static_cast<std::size_t>(columns_), defaultColumnWidth_);
    }
  }
  loaded_ = true;
  // onCreated runs after the table is built and loaded_ is set, so it can already fill the grid.
  if (window_.onCreated != nullptr) window_.onCreated();
}

void HeadlessToolkit::RunMessageLoop() {
  // With no loop set, RunMessageLoop returns at once.
  if (messageLoop_) messageLoop_();
}

void HeadlessToolkit::SetCaption(std::string_view caption) {
  caption_ = Text(caption);
  captions_.push_back(caption_);
}

Text HeadlessToolkit::ReadEditText(std::string_view editBoxName) {
  const auto found = editTexts_.find(editBoxName);
  return found == editTexts_.end() ? Text() : found->second;
}

void HeadlessToolkit::GridSetRowCount(int count) {
  // As in LoadWindow, at least one row is kept; new rows get columns_ empty cells, and a current
  // row past the new end is cleared to -1.
  rows_.resize(static_cast<std::size_t>(std::max(count, 1)),
               std::vector<Text>(static_cast<std::size_t>(columns_)));
  if (!Inside(currentRow_, rows_.size())) currentRow_ = -1;
}

int HeadlessToolkit::GridRowCount() {
  return static_cast<int>(rows_.size());
}

void HeadlessToolkit::GridAddRow() {
  rows_.emplace_back(static_cast<std::size_t>(columns_));
}

void HeadlessToolkit::GridSetCellText(int row, int column, std::string_view text) {
  // A cell out of range is ignored when written and reads as empty text.
  if (!Inside(row, rows_.size()) || !Inside(column, static_cast<std::size_t>(columns_))) return;
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = Text(text);
}

Text HeadlessToolkit::GridCellText(int row, int column) {
  if (!Inside(row, rows_.size()) || !Inside(column, static_cast<std::size_t>(columns_))) return {};
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

int HeadlessToolkit::GridCurrentRow() {
  return currentRow_;
}

void HeadlessToolkit::GridSetColumnWidth(int column, int pixels) {
  if (!Inside(column, columnWidths_.size())) return;
  // Widths clamp at 0, so ColumnWidth gives -1 only for a column that does not exist.
  columnWidths_[static_cast<std::size_t>(column)] = std::max(pixels, 0);
}

int HeadlessToolkit::ColumnWidth(int column) const {
  return Inside(column, columnWidths_.size()) ? columnWidths_[static_cast<std::size_t>(column)]
                                              : -1;
}

bool HeadlessToolkit::ShowSaveDialog(const std::filesystem::path& fileName, std::string_view filter,
                                     const std::filesystem::path& initialFolder,
                                     std::filesystem::path* chosenPath) {
  if (StopRequested()) return false;
  SaveDialogRequest request{fileName, Text(filter), initialFolder, {}};
  std::optional<std::filesystem::path> refused;
  // Each pass records the request and then asks the callback. With answers p then q, where p is
  // refused with message r and q is accepted, there are two requests: the second carries r, and q
  // is returned. With answers p then p, the repeat equals the refused path and the dialog cancels.
  for (;;) {
    saveDialogs_.push_back(request);
    if (!saveDialogAnswer_) return false;
    std::optional<std::filesystem::path> answer = saveDialogAnswer_(request);
    if (!answer || answer == refused) return false;
    request.refusal = SaveDialogRefusal(*answer);
    // An empty refusal from SaveDialogRefusal means the path is accepted; chosenPath may be null
    // when the caller only needs the yes or no.
    if (request.refusal.empty()) {
      if (chosenPath != nullptr) *chosenPath = std::move(*answer);
      return true;
    }
    refusals_.push_back(request.refusal);
    refused = std::move(answer);
  }
}

void HeadlessToolkit::ShowMessage(std::string_view text) {
  if (StopRequested()) return;
  messages_.emplace_back(text);
}

void HeadlessToolkit::ProcessPendingEvents() {
  // The flag stops the events callback from running inside itself when it calls
  // ProcessPendingEvents or DelayWithEvents.
  if (!pendingEvents_ || inPendingEvents_) return;
  inPendingEvents_ = true;
  pendingEvents_();
  inPendingEvents_ = false;
}

void HeadlessToolkit::DelayWithEvents(int milliseconds) {
  if (milliseconds <= 0 || StopRequested()) return;
  delays_.push_back(milliseconds);
  // Without real delays the wait is skipped, but pending events are still handled once, so the
  // user's actions during the wait still happen.
  if (!options_.realDelays) {
    ProcessPendingEvents();
    return;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Each round handles events, then sleeps at most kDelaySlice until the end or a stop request; a
  // 25 ms delay sleeps about 10, 10 and 5 ms.
  for (Clock::time_point now = Clock::now(); now < end && !StopRequested(); now = Clock::now()) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kDelaySlice));
  }
}

void HeadlessToolkit::SetBusy(bool busy) {
  busy_ = busy;
}

ArchiveWindow* HeadlessToolkit::OpenArchiveWindow(const std::string& uid, const ArchiveJobs& jobs,
                                                  ArchiveWindowEvents* events) {
  // The vector keeps ownership, so the pointer stays valid for the toolkit's lifetime, also after
  // the window closes.
  archiveWindows_.push_back(std::make_unique<HeadlessArchiveWindow>(uid, jobs, events));
  return archiveWindows_.back().get();
}

FollowWindow* HeadlessToolkit::OpenFollowWindow(FollowWindowEvents* events) {
  followWindows_.push_back(std::make_unique<HeadlessFollowWindow>(events));
  return followWindows_.back().get();
}

bool HeadlessToolkit::SetEditText(std::string_view editBoxName, std::string_view text) {
  const auto found = editTexts_.find(editBoxName);
  if (found == editTexts_.end()) return false;
  found->second = Text(text);
  return true;
}

bool HeadlessToolkit::Click(std::string_view buttonName) {
  const ControlDescription* button = FindControl(buttonName, ControlKind::Button);
  // A missing button or a busy toolkit refuses the click; a button without a handler still counts
  // as clicked.
  if (button == nullptr || busy_) return false;
  if (button->onClicked != nullptr) button->onClicked();
  return true;
}

bool HeadlessToolkit::PressGrid(int row, Button button) {
  const ControlDescription* grid = nullptr;
  for (const ControlDescription& control : window_.controls) {
    // The last grid described is the one pressed, the same grid whose table LoadWindow built.
    if (control.kind == ControlKind::Grid) grid = &control;
  }
  if (grid == nullptr || busy_) return false;
  const EventHandler handler = button == Button::Left ? grid->onLeftPress : grid->onRightPress;
  // The handler runs before the row becomes current, so it still sees the previous GridCurrentRow.
  // A row below 1 or past the end, such as -1, leaves the selection as it was but still counts as
  // a press.
  if (handler != nullptr) handler();
  if (row >= 1 && Inside(row, rows_.size())) currentRow_ = row;
  return true;
}

void HeadlessToolkit::SelectRow(int row) {
  // Row 0 and anything out of range clear the selection.
  currentRow_ = row >= 1 && Inside(row, rows_.size()) ? row : -1;
}

void HeadlessToolkit::AnswerSaveDialog(SaveDialogAnswer answer) {
  saveDialogAnswer_ = std::move(answer);
}

void HeadlessToolkit::WhilePendingEvents(std::function<void()> events) {
  pendingEvents_ = std::move(events);
}

void HeadlessToolkit::SetMessageLoop(std::function<void()> loop) {
  messageLoop_ = std::move(loop);
}

const ControlDescription* HeadlessToolkit::FindControl(std::string_view name,
                                                       ControlKind kind) const {
  for (const ControlDescription& control : window_.controls) {
    // Matching on kind as well as name lets a button and an edit box share a name.
    if (control.kind == kind && control.name == name) return &control;
  }
  return nullptr;
}

}  // namespace singrove
