// Many transfers at once through the transfer engine, beside the curl program doing the same over
// the same addresses of one nginx on loopback:
//   - 8 transfers of 32 MiB at once, against curl --parallel --parallel-max 8;
//   - 300 transfers of 8 KiB, 4 at a time, against curl --parallel --parallel-max 4;
//   - the longest stretch without window events while the 8 transfers run.
// Both sides throw the bodies away (a counting sink; -o /dev/null). Each side runs ROUNDS times,
// alternating, and the medians are printed with their ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/GapMeter.h"
#include "platform/events/EventHook.h"
#include "platform/net/Session.h"
#include "tests/support/NginxServer.h"

namespace singrove {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the bytes it is given.
class Discard final : public net::BodySink {
 public:
  bool Begin(std::uint64_t) override { return true; }
  bool Write(const unsigned char*, std::size_t size) override {
    bytes += size;
    return true;
  }
  std::uint64_t bytes = 0;
};

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs every address through one session, at most `atOnce` at a time; false when one failed.
bool RunEngine(const std::vector<std::string>& urls, std::size_t atOnce, std::uint64_t eachBytes) {
  auto session = net::Session::Create();
  if (!session) return false;
  std::size_t next = 0, done = 0;
  bool whole = true;
  std::vector<std::shared_ptr<Discard>> sinks;
  const auto start = [&] {
    auto sink = std::make_shared<Discard>();
    sinks.push_back(sink);
    session->Start({.url = urls[next++], .sink = sink});
  };
  while (next < urls.size() && next < atOnce) start();
  while (done < urls.size()) {
    for (net::TransferId id : session->WaitForAny()) {
      const std::optional<net::TransferResult> result = session->Take(id);
      whole = whole && result && result->Done() && result->received == eachBytes;
      ++done;
      if (next < urls.size()) start();
    }
  }
  return whole;
}

// Runs the curl program over the same addresses with a config file; false when it failed.
bool RunCurl(const std::vector<std::string>& urls, std::size_t atOnce, const std::string& config) {
  std::ofstream file(config);
  for (const std::string& url : urls) file << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  file.close();
  const std::string command = "curl -s -f --parallel --parallel-max " + std::to_string(atOnce) +
                              " -K " + config;
  return std::system(command.c_str()) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Row {
  const char* name;
  std::vector<std::string> urls;
  std::size_t atOnce;
  std::uint64_t eachBytes;
};

}  // namespace
}  // namespace singrove

int main(int argc, char** argv) {
  using namespace singrove;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  test::NginxServer nginx;
  if (!nginx.Running()) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  constexpr std::uint64_t kBig = std::uint64_t{32} << 20, kSmall = 8 << 10;
  nginx.Put("big.m4a", std::string(kBig, 'b'));
  nginx.Put("small.html", std::string(kSmall, 's'));
  Row big{"8 x 32 MiB, 8 at once", {}, 8, kBig};
  for (int k = 0; k < 8; ++k) big.urls.push_back(nginx.Url("/big.m4a?n=" + std::to_string(k)));
  Row small{"300 x 8 KiB, 4 at once", {}, 4, kSmall};
  for (int k = 0; k < 300; ++k) small.urls.push_back(nginx.Url("/small.html?n=" + std::to_string(k)));
  const std::string config = "/tmp/singrove-net-bench-" + std::to_string(getpid()) + ".curlrc";

  std::printf("%-24s %12s %12s %8s\n", "transfers", "engine s", "curl s", "ratio");
  for (const Row& row : {big, small}) {
    std::vector<double> engine, curl;
    for (int round = 0; round < rounds; ++round) {
      auto start = Clock::now();
      if (!RunEngine(row.urls, row.atOnce, row.eachBytes)) std::fprintf(stderr, "engine failed\n");
      engine.push_back(Seconds(start));
      start = Clock::now();
      if (!RunCurl(row.urls, row.atOnce, config)) std::fprintf(stderr, "curl failed\n");
      curl.push_back(Seconds(start));
    }
    std::printf("%-24s %12.4f %12.4f %8.3f\n", row.name, Median(engine), Median(curl),
                Median(engine) / Median(curl));
  }
  std::remove(config.c_str());

  // The window's side: events handed out while 8 transfers of 32 MiB run at once.
  std::vector<double> gaps;
  for (int round = 0; round < rounds; ++round) {
    bench::GapMeter meter;
    InstallEventHook([&] { meter.Tick(); });
    meter.Start();
    RunEngine(big.urls, 8, kBig);
    meter.Tick();
    InstallEventHook({});
    gaps.push_back(meter.LongestMs());
  }
  std::printf("longest stretch without window events, 8 x 32 MiB at once: median %.1f ms, "
              "worst %.1f ms\n",
              Median(gaps), *std::max_element(gaps.begin(), gaps.end()));
  return 0;
}
