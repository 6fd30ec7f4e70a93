// The Win32 window's longest stretch without handling its events while it lists uid 13000 (3000
// works, 200 list pages) and while it saves the 256 MiB audio of u10002w0001, on the demo service
// named in SINGROVE_TEST_SERVICE_HOST. Prints the figures; asserts nothing (run it with
// tests/windows/run-on-demo, see bench/windows-cli-bench for the command-line timings).
//
// A probe thread posts the window a message every 2 ms; the stretch is the longest time between
// two of them taken from the queue, wherever the window's thread took them (a flow's wait, a
// delay, the message loop), so a step that keeps the thread from its queue shows, and one that
// merely does not call the event hook does not.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/Globals.h"
#include "app/MainWindow.h"
#include "app/SaveSongAudio.h"
#include "app/Service.h"
#include "bench/GapMeter.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/win32/Win32Toolkit.h"

namespace {

using namespace singrove;

// The Win32 window with its save dialog answered and its message box kept: everything else
// (controls, grid, event handling) is the window's own.
class AnsweredWindow final : public Toolkit {
 public:
  AnsweredWindow(Win32Toolkit& window, std::filesystem::path target)
      : window_(window), target_(std::move(target)) {}
  void LoadWindow(const WindowDescription& d) override { window_.LoadWindow(d); }
  void RunMessageLoop() override { window_.RunMessageLoop(); }
  void SetCaption(std::string_view c) override { window_.SetCaption(c); }
  Text ReadEditText(std::string_view n) override { return window_.ReadEditText(n); }
  void GridSetRowCount(int c) override { window_.GridSetRowCount(c); }
  int GridRowCount() override { return window_.GridRowCount(); }
  void GridAddRow() override { window_.GridAddRow(); }
  void GridSetCellText(int r, int c, std::string_view t) override {
    window_.GridSetCellText(r, c, t);
  }
  Text GridCellText(int r, int c) override { return window_.GridCellText(r, c); }
  int GridCurrentRow() override { return window_.GridCurrentRow(); }
  void GridSetColumnWidth(int c, int p) override { window_.GridSetColumnWidth(c, p); }
  bool ShowSaveDialog(const std::filesystem::path&, std::string_view, const std::filesystem::path&,
                      std::filesystem::path* chosen) override {
    *chosen = target_;
    return true;
  }
  void ShowMessage(std::string_view text) override { message = Text(text); }
  void ProcessPendingEvents() override { window_.ProcessPendingEvents(); }
  void DelayWithEvents(int ms) override { window_.DelayWithEvents(ms); }
  void SetBusy(bool busy) override { window_.SetBusy(busy); }
  Text message;

 private:
  Win32Toolkit& window_;
  std::filesystem::path target_;
};

constexpr UINT kProbe = WM_APP + 17;
bench::GapMeter gMeter;

// Ticks the meter whenever the window's thread takes a probe from its queue.
LRESULT CALLBACK ProbeTaken(int code, WPARAM removed, LPARAM message) {
  const auto* taken = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && taken->message == kProbe) gMeter.Tick();
  return CallNextHookEx(nullptr, code, removed, message);
}

// Posts a probe to the thread's window every 2 ms while it lives.
class Prober {
 public:
  explicit Prober(HWND window)
      : thread_([this, window] {
          while (!stop_) {
            PostMessageW(window, kProbe, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~Prober() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main() {
  const char* host = std::getenv("SINGROVE_TEST_SERVICE_HOST");
  if (host == nullptr) return 2;
  SetServiceHostForTests(host);
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / "singrove-gap-bench.m4a";
  Win32Toolkit window;
  AnsweredWindow toolkit(window, target);
  UseToolkit(&toolkit);
  toolkit.LoadWindow(MainWindowDescription());
  bench::GapMeter& meter = gMeter;
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &ProbeTaken, nullptr, GetCurrentThreadId());
  const Prober prober(window.MainWindow());

  // The window doing nothing but wait for its events: the stretches that Wine and the machine
  // make on their own, beside which the flows' figures are read.
  meter.Start();
  toolkit.DelayWithEvents(3000);
  meter.Tick();
  std::printf("idle 3 s: longest stretch without events %.1f ms\n", meter.LongestMs());

  SetWindowTextW(window.ControlWindow(kUserIdBox), L"13000");
  const auto listStart = std::chrono::steady_clock::now();
  meter.Start();
  SendMessageW(window.ControlWindow(kQueryButton), BM_CLICK, 0, 0);
  meter.Tick();
  const double listSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - listStart).count();
  std::printf("list 13000: %d rows in %.2f s, longest stretch without events %.1f ms\n",
              toolkit.GridRowCount() - 1, listSeconds, meter.LongestMs());

  gPlayUrl = "http://" + std::string(host) + "/audio/u10002w0001.m4a";
  gSongTitle = "gap";
  const auto saveStart = std::chrono::steady_clock::now();
  meter.Start();
  SaveSongAudio();
  meter.Tick();
  const double saveSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - saveStart).count();
  std::error_code error;
  std::printf("save 256 MiB: %ju bytes in %.2f s, longest stretch without events %.1f ms\n",
              static_cast<std::uintmax_t>(std::filesystem::file_size(target, error)), saveSeconds,
              meter.LongestMs());
  std::filesystem::remove(target, error);
  UnhookWindowsHookEx(hook);
  UseToolkit(nullptr);
  return 0;
}
