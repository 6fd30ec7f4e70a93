// Syncing three demo users (37, 16 and 3000 works: 1 + 3 + 200 list pages, 3053 song pages and
// audio files) in the follow window, as "立即同步" does. Reported: the time of the sync, and the
// longest stretch in which the window handled no events meanwhile beside the same stretch of a
// thread of the bench that does nothing but wake every 10 ms in the same run, and their ratio:
// how much of the longest stretch the window itself adds to what the machine allows at best.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/FollowWindows.h"
#include "app/MainWindow.h"
#include "bench/FollowDemo.h"
#include "bench/GapMeter.h"
#include "bench/IdleWaker.h"
#include "follow/RunLog.h"
#include "platform/files/AppFolders.h"
#include "platform/toolkit/qt/QtToolkit.h"

namespace singrove {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

const std::vector<std::string> kUids = {"10037", "10016", "13000"};

struct Sync {
  double ms = -1;
  double longestGapMs = 0;
  double idleLongestGapMs = 0;
};

// Opens the follow window, presses "立即同步" and ticks a timer every 10 ms until the sync ended.
Sync SyncInTheWindow(QtToolkit& toolkit) {
  Sync sync;
  UseToolkit(&toolkit);
  if (!OpenFollowWindow()) return sync;
  QWidget* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "followWindow" && widget->isVisible()) window = widget;
  }
  if (window == nullptr) return sync;
  auto* syncButton = window->findChild<QPushButton*>("sync");
  auto* addButton = window->findChild<QPushButton*>("add");
  bench::GapMeter gaps;
  QEventLoop loop;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    gaps.Tick();
    if (addButton->isEnabled()) loop.quit();  // the sync ended
  });
  bench::IdleWaker idle;
  gaps.Start();
  const Clock::time_point begun = Clock::now();
  syncButton->click();
  ticker.start(10);
  loop.exec();
  sync.ms = Milliseconds(Clock::now() - begun).count();
  idle.Stop();
  sync.longestGapMs = gaps.LongestMs();
  sync.idleLongestGapMs = idle.LongestMs();
  CloseFollowWindow();
  UseToolkit(nullptr);
  return sync;
}

void BM_SyncThreeDemoUsersInTheFollowWindow(benchmark::State& state) {
  const bench::FollowDemo demo(kUids);
  if (!demo.Ready()) {
    state.SkipWithError("the demo service did not start or the singers could not be followed");
    return;
  }
  QtToolkit toolkit;
  UseToolkit(&toolkit);
  toolkit.LoadWindow(MainWindowDescription());
  UseToolkit(nullptr);
  std::vector<double> ms;
  double longestGapMs = 0;
  double idleLongestGapMs = 0;
  for (auto _ : state) {
    demo.Reset(kUids);
    const Sync sync = SyncInTheWindow(toolkit);
    if (sync.ms < 0 || follow::ReadRunRecords(StateFolder()).size() != 1) {
      state.SkipWithError("the sync did not run");
      return;
    }
    ms.push_back(sync.ms);
    longestGapMs = std::max(longestGapMs, sync.longestGapMs);
    idleLongestGapMs = std::max(idleLongestGapMs, sync.idleLongestGapMs);
    state.SetIterationTime(sync.ms / 1000);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["sync_ms"] = ms[ms.size() / 2];
  state.counters["longest_gap_ms"] = longestGapMs;
  state.counters["idle_thread_longest_gap_ms"] = idleLongestGapMs;
  state.counters["gap_per_idle_gap"] = idleLongestGapMs > 0 ? longestGapMs / idleLongestGapMs : 0;
}
BENCHMARK(BM_SyncThreeDemoUsersInTheFollowWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

}  // namespace
}  // namespace singrove
