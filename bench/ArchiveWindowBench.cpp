// Archiving demo user 13000 (3000 works: 200 list pages, 3000 song pages, 3000 audio files) in the
// archive window beside the same archive on the command line, both with 3 downloads at once, in
// one run: each iteration times both into fresh folders, the order alternating, so load on the
// machine weighs on both alike. Also reported: the longest stretch in which the window handled no
// events while the archive ran and its table changed, and the longest such stretch less the time
// the window's thread only waited for a processor (where the system tells it): what the window
// itself spent, whatever else the machine runs; and the most processor time charged to the
// window's thread between two of its events. Beside them, the same two stretches of a thread of
// the bench that does nothing but wake every 10 ms meanwhile: what the machine allows at best.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ArchiveAll.h"
#include "app/ArchiveController.h"
#include "app/MainWindow.h"
#include "app/Service.h"
#include "bench/GapMeter.h"
#include "bench/IdleWaker.h"
#include "bench/ThreadWait.h"
#include "cli/CommandLine.h"
#include "demo/DemoService.h"
#include "platform/toolkit/qt/QtToolkit.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::GapMeter;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr const char* kUserId = "13000";

// The demo service on a free port, the flows pointed at it, and a scratch folder.
class DemoForArchive {
 public:
  DemoForArchive() {
    scratch_ = fs::temp_directory_path() / ("singrove-archive-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    if (!demo_.Start(0)) return;
    SetServiceHostForTests("127.0.0.1:" + std::to_string(demo_.Port()));
  }
  ~DemoForArchive() {
    SetServiceHostForTests("");
    demo_.Stop();
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  DemoForArchive(const DemoForArchive&) = delete;
  DemoForArchive& operator=(const DemoForArchive&) = delete;

  bool Running() const { return demo_.Port() != 0; }
  // An empty folder of that name in the scratch folder.
  fs::path Fresh(const std::string& name) const {
    const fs::path folder = scratch_ / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return folder;
  }

 private:
  DemoService demo_;
  fs::path scratch_;
};

std::size_t SavedFiles(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& file : fs::directory_iterator(folder))
    count += file.path().extension() == ".m4a";
  return count;
}

// The milliseconds of "singrove archive --jobs 3 13000 FOLDER".
double CommandLineMs(const fs::path& folder) {
  const std::vector<std::string> arguments = {"archive", "--jobs", "3", kUserId, folder.string()};
  std::ostringstream out;
  std::ostringstream err;
  const Clock::time_point start = Clock::now();
  const int code = RunCommandLine(arguments, out, err);
  const double ms = Milliseconds(Clock::now() - start).count();
  return code == 0 ? ms : -1;
}

// The longest stretches without events in the window: as measured, and less the waits for a
// processor (-1 when the system does not tell them).
struct Gaps {
  GapMeter wall;
  double longestBusyMs = 0;
  double mostProcessorMs = 0;
  double idleLongestMs = 0;
  double idleLongestBusyMs = 0;
};

// The milliseconds from pressing "开始" in the archive window until it ends; gaps ticks whenever
// the window handles events.
double WindowMs(QtToolkit& toolkit, const fs::path& folder, Gaps& gaps) {
  UseToolkit(&toolkit);
  toolkit.Window()
      ->findChild<QLineEdit*>(QString::fromUtf8(kUserIdBox.data()))
      ->setText(QString::fromUtf8(kUserId));
  OnArchiveAll();  // as the button opens it, without the mouse
  QWidget* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "archiveWindow" && widget->isVisible()) window = widget;
  }
  if (window == nullptr) return -1;
  window->findChild<QLineEdit*>("folder")->setText(QString::fromStdString(folder.string()));
  auto* start = window->findChild<QPushButton*>("start");

  QEventLoop loop;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  Clock::time_point lastTick = Clock::now();
  std::optional<double> lastWaited = bench::WaitedForProcessorMs();
  double lastProcessorMs = bench::ThreadProcessorMs();
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    gaps.wall.Tick();
    const Clock::time_point now = Clock::now();
    const double processorMs = bench::ThreadProcessorMs();
    gaps.mostProcessorMs = std::max(gaps.mostProcessorMs, processorMs - lastProcessorMs);
    lastProcessorMs = processorMs;
    const std::optional<double> waited = bench::WaitedForProcessorMs();
    if (waited && lastWaited) {
      const double busy = Milliseconds(now - lastTick).count() - (*waited - *lastWaited);
      gaps.longestBusyMs = std::max(gaps.longestBusyMs, busy);
    } else {
      gaps.longestBusyMs = -1;
    }
    lastTick = now;
    lastWaited = waited;
    if (start->isEnabled()) loop.quit();
  });
  bench::IdleWaker idle;
  gaps.wall.Start();
  const Clock::time_point begun = Clock::now();
  start->click();
  ticker.start(10);
  loop.exec();
  const double ms = Milliseconds(Clock::now() - begun).count();
  idle.Stop();
  gaps.idleLongestMs = idle.LongestMs();
  gaps.idleLongestBusyMs = idle.LongestLessWaitMs();
  ArchiveController::CloseAll();
  UseToolkit(nullptr);
  return ms;
}

void BM_ArchiveThreeThousandWorksInTheWindowBesideTheCommandLine(benchmark::State& state) {
  const DemoForArchive demo;
  if (!demo.Running()) {
    state.SkipWithError("the demo service did not start");
    return;
  }
  QtToolkit toolkit;
  UseToolkit(&toolkit);
  toolkit.LoadWindow(MainWindowDescription());
  UseToolkit(nullptr);
  std::vector<double> windowMs;
  std::vector<double> commandLineMs;
  double longestGapMs = 0;
  double longestBusyMs = 0;
  double mostProcessorMs = 0;
  double idleLongestMs = 0;
  double idleLongestBusyMs = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    const bool windowFirst = windowMs.size() % 2 == 0;
    Gaps gaps;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == windowFirst) {
        const fs::path folder = demo.Fresh("window");
        windowMs.push_back(WindowMs(toolkit, folder, gaps));
        files = SavedFiles(folder);
      } else {
        commandLineMs.push_back(CommandLineMs(demo.Fresh("cli")));
      }
    }
    longestGapMs = std::max(longestGapMs, gaps.wall.LongestMs());
    longestBusyMs = gaps.longestBusyMs < 0 ? -1 : std::max(longestBusyMs, gaps.longestBusyMs);
    mostProcessorMs = std::max(mostProcessorMs, gaps.mostProcessorMs);
    idleLongestMs = std::max(idleLongestMs, gaps.idleLongestMs);
    idleLongestBusyMs = std::max(idleLongestBusyMs, gaps.idleLongestBusyMs);
    state.SetIterationTime(windowMs.back() / 1000);
    if (windowMs.back() < 0 || commandLineMs.back() < 0) {
      state.SkipWithError("an archive failed");
      return;
    }
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  state.counters["files"] = static_cast<double>(files);
  state.counters["window_ms"] = median(windowMs);
  state.counters["cli_ms"] = median(commandLineMs);
  state.counters["per_cli"] = median(windowMs) / median(commandLineMs);
  state.counters["longest_gap_ms"] = longestGapMs;
  state.counters["longest_gap_less_cpu_wait_ms"] = longestBusyMs;
  state.counters["most_cpu_between_events_ms"] = mostProcessorMs;
  state.counters["idle_thread_longest_gap_ms"] = idleLongestMs;
  state.counters["idle_thread_longest_gap_less_cpu_wait_ms"] = idleLongestBusyMs;
}
BENCHMARK(BM_ArchiveThreeThousandWorksInTheWindowBesideTheCommandLine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace
}  // namespace singrove
