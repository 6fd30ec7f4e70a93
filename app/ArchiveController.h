#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/ArchivePresenter.h"
#include "app/ArchiveWorker.h"
#include "platform/files/FileLock.h"
#include "platform/toolkit/ArchiveWindow.h"

namespace singrove {

// One archive window and the runs it starts: the window's events become commands of the run's
// worker, and what the run told, taken every tick, goes to the presenter. The controller lives
// until its window is closed (ArchiveRegistry.h keeps the open ones).
class ArchiveController final : public ArchiveWindowEvents {
 public:
  // Stops every run, keeping partial downloads, and closes every archive window: the program ends.
  static void CloseAll();

  explicit ArchiveController(std::string uid);
  ~ArchiveController() override;

  // The window this controller answers; its heading shows the user id.
  void Attach(ArchiveWindow* window);
  const std::string& Uid() const { return uid_; }
  // The window, or null once it is closed.
  ArchiveWindow* Window() const { return window_; }
  // True while a run goes on (paused included).
  bool Running() const { return worker_.Begun() && !ended_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // Stops the run, keeping partial downloads, and waits until it ended.
  void StopAndJoin();

  void OnStart(const ArchiveChoices& choices) override;
  void OnPause() override;
  void OnResume() override;
  void OnStop() override;
  void OnRetry(std::size_t row) override;
  void OnFollowChanged(bool followed, const ArchiveChoices& choices) override;
  void OnOpenPage(const std::string& folder) override;
  void OnTick() override;
  bool OnCloseRequested() override;
  void OnClosed() override;

 private:
  void SetPhase(ArchivePhase phase);
  // The follow check box, and the settings of a followed singer, as the follow list holds them.
  void ShowFollowing();
  void End(const archive::ArchiveTotals& totals);
  // Takes the lock of folder_ (made when missing) for a run; false, having said why, when another
  // window or program holds it or it cannot be taken.
  bool TakeFolder();

  std::string uid_;
  ArchiveWindow* window_ = nullptr;
  std::filesystem::path folder_;
  ArchiveChoices choices_;
  ArchivePresenter presenter_;
  std::optional<archive::ArchiveTotals> finishedTotals_;  // told by the run, shown once it is done
  ArchivePhase phase_ = ArchivePhase::kReady;
  bool ended_ = false;
  bool stopped_ = false;
  FileLock folderLock_;   // held from a run's start to its end
  ArchiveWorker worker_;  // last: its thread ends before the rest goes
};

}  // namespace singrove
