// 1000 song pages of the demo service fetched with libcurl over one kept-alive connection, beside
// the same 1000 pages over a new connection each. Each iteration times both, so load on the
// machine weighs on both alike; kept_alive_per_new at or below 1 means the service answers a reused
// connection at once (a server that holds its replies back, as Nagle's algorithm does against the
// client's delayed acknowledgement, makes each reused request some 40 ms slower). Also reported:
// how many connections each way opened (1 and 1000 when the service keeps a connection open for
// 1000 requests).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

#include "demo/Catalogue.h"
#include "demo/DemoService.h"
#include "platform/net/CurlHandles.h"

namespace singrove {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kPages = 1000;

// The song pages of the first kPages works of demo user 13000.
std::vector<std::string> SongPageUrls(const std::string& baseUrl) {
  const demo::DemoUser* user = demo::FindDemoUser("13000");
  std::vector<std::string> urls;
  for (int k = 1; user != nullptr && k <= kPages; ++k) {
    urls.push_back(baseUrl + "/play?s=" + demo::WorkOf(*user, k).shareId);
  }
  return urls;
}

std::size_t CountBytes(char*, std::size_t size, std::size_t count, void* total) {
  *static_cast<std::size_t*>(total) += size * count;
  return size * count;
}

// Fetches one page on the handle and adds the connections it opened; false unless it came with
// status 200.
bool FetchOn(CURL* easy, const std::string& url, bool newConnection, long& connections) {
  std::size_t bytes = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountBytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&bytes));
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, newConnection ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, newConnection ? 1L : 0L);
  long status = 0;
  long opened = 0;
  const bool fetched = curl_easy_perform(easy) == CURLE_OK &&
                       curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                       status == 200 && bytes > 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened);
  connections += opened;
  return fetched;
}

// The milliseconds of fetching every page, each on a new connection or all on one kept alive;
// -1 when a page did not come. Counts the connections opened.
double FetchAllMs(const std::vector<std::string>& urls, bool newConnections, long& connections) {
  CurlEasy easy(curl_easy_init());
  connections = 0;
  const Clock::time_point start = Clock::now();
  for (const std::string& url : urls) {
    if (!FetchOn(easy.get(), url, newConnections, connections)) return -1;
  }
  return Milliseconds(Clock::now() - start).count();
}

void BM_SongPagesOnOneConnectionAndOnNewOnes(benchmark::State& state) {
  DemoService demo;
  if (!demo.Start(0)) {
    state.SkipWithError("the demo service did not start");
    return;
  }
  const std::vector<std::string> urls = SongPageUrls(demo.BaseUrl());
  double keptAliveMs = 0;
  double newMs = 0;
  long keptAliveConnections = 0;
  long newConnections = 0;
  for (auto _ : state) {
    const double keptAlive = FetchAllMs(urls, false, keptAliveConnections);
    const double fresh = FetchAllMs(urls, true, newConnections);
    if (keptAlive < 0 || fresh < 0) {
      state.SkipWithError("a song page did not come");
      return;
    }
    keptAliveMs += keptAlive;
    newMs += fresh;
    state.SetIterationTime(keptAlive / 1000);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["pages"] = static_cast<double>(urls.size());
  state.counters["kept_alive_ms"] = keptAliveMs / iterations;
  state.counters["new_ms"] = newMs / iterations;
  state.counters["kept_alive_per_new"] = newMs > 0 ? keptAliveMs / newMs : 0;
  state.counters["kept_alive_connections"] = static_cast<double>(keptAliveConnections);
  state.counters["new_connections"] = static_cast<double>(newConnections);
}
BENCHMARK(BM_SongPagesOnOneConnectionAndOnNewOnes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace
}  // namespace singrove
