// The archive command on the demo service beside curl doing the same work, in one run, side by
// side, each scenario a few rounds; medians. The demo service runs in a process of its own; each
// archive and each curl runs in a child process, so that a child's peak resident memory
// (ru_maxrss) belongs to it alone.
//
//   1. `singrove archive --jobs 4 13000 DIR` (3000 works, 200 list pages) into an empty folder,
//      beside curl: the profile and list pages one after another, then the 3000 song pages, then
//      the 3000 audio files, each with `curl --parallel --parallel-max 4`.
//   2. The same command again on the complete folder, beside the profile and list pages alone
//      (curl, one after another); the archive must fetch nothing more. Each lasts a few tens of
//      milliseconds, so a round runs the pair several times, alternately.
//   3. `singrove archive --jobs 8 10008 DIR` (8 recordings of 256 MiB), beside curl: the profile
//      and list page, then the song pages and the audio with `curl --parallel --parallel-max 8`.
//
// Usage: archive_bench [ROUNDS]   (default 3)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/DemoProcess.h"
#include "cli/CommandLine.h"
#include "demo/Catalogue.h"
#include "service/Addresses.h"

namespace singrove {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ChildRun {
  double ms = 0;
  double peakMiB = 0;
  int code = -1;
  std::string out;  // the archive's standard output
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs body in a forked child, timed from the fork to its end; the child's exit code and what it
// wrote to the pipe come back.
template <class Body>
ChildRun InChild(Body body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    _exit(body(pipeEnds[1]));
  }
  close(pipeEnds[1]);
  ChildRun run;
  char buffer[65536];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The archive command in a child, pointed at the demo service.
ChildRun Archive(const std::string& host, const std::vector<std::string>& arguments) {
  return InChild([&](int pipe) {
    SetServiceHostForTests(host);
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommandLine(arguments, out, err);
    const std::string text = out.str();
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t wrote = write(pipe, text.data() + at, text.size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    return code;
  });
}

// curl with a config file of url/output pairs; parallel: at most that many at once (0: one after
// another). The files go to folder.
ChildRun Curl(const std::vector<std::string>& urls, const fs::path& folder, int parallel) {
  const fs::path config = folder / "curl.config";
  {
    std::ofstream file(config);
    for (std::size_t k = 0; k < urls.size(); ++k) {
      file << "url = \"" << urls[k] << "\"\noutput = \"" << (folder / std::to_string(k)).string()
           << "\"\n";
    }
  }
  const std::string most = std::to_string(parallel);
  return InChild([&](int) {
    if (parallel > 0) {
      execlp("curl", "curl", "-s", "--no-progress-meter", "-f", "--parallel", "--parallel-max",
             most.c_str(), "-K", config.c_str(), static_cast<char*>(nullptr));
    } else {
      execlp("curl", "curl", "-s", "-f", "-K", config.c_str(), static_cast<char*>(nullptr));
    }
    return 127;
  });
}

struct Addresses {
  std::vector<std::string> listing;  // the profile page, then the list pages
  std::vector<std::string> songPages;
  std::vector<std::string> audio;
};

// The runs on the complete folder and the curl listings beside them, alternately, in each round.
constexpr int kAgainPairs = 7;

Addresses AddressesOf(const bench::DemoProcess& demo, std::string_view uid) {
  Addresses addresses;
  const demo::DemoUser* user = demo::FindDemoUser(uid);
  addresses.listing.push_back(demo.Address("/personal?uid=" + std::string(uid)));
  for (int page = 1; (page - 1) * 15 < user->worksCount; ++page) {
    addresses.listing.push_back(demo.Address(
        "/cgi/fcgi-bin/sgr_ugc_get_homepage?type=get_ugc&start=" + std::to_string(page) +
        "&num=15&share_uid=" + std::string(uid)));
  }
  for (int k = 1; k <= user->worksCount; ++k) {
    const std::string shareId = demo::WorkOf(*user, k).shareId;
    addresses.songPages.push_back(demo.Address("/play?s=" + shareId));
    addresses.audio.push_back(demo.Address("/audio/" + shareId + ".m4a"));
  }
  return addresses;
}

// curl doing the archive's work: the listing one page after another, then the song pages, then
// the audio, `parallel` at once.
double CurlArchiveMs(const Addresses& addresses, const fs::path& folder, int parallel, bool* ok) {
  fs::create_directories(folder);
  const ChildRun listing = Curl(addresses.listing, folder, 0);
  const ChildRun pages = Curl(addresses.songPages, folder, parallel);
  const ChildRun audio = Curl(addresses.audio, folder, parallel);
  *ok = listing.code == 0 && pages.code == 0 && audio.code == 0;
  return listing.ms + pages.ms + audio.ms;
}

void Clear(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

int CountLines(const std::string& text, std::string_view start) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.starts_with(start) ? 1 : 0;
  return count;
}

void Report(const char* what, const std::vector<double>& archiveMs,
            const std::vector<double>& curlMs, const char* reference) {
  const double archive = Median(archiveMs);
  const double curl = Median(curlMs);
  std::printf("%-44s archive %9.1f ms   %-26s %9.1f ms   ratio %.3f\n", what, archive, reference,
              curl, curl > 0 ? archive / curl : 0);
}

}  // namespace
}  // namespace singrove

int main(int argc, char** argv) {
  using namespace singrove;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const bench::DemoProcess demo;
  if (!demo.Running()) {
    std::fprintf(stderr, "the demo service did not start\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(demo.Port());
  char pattern[] = "/var/tmp/singrove-archive-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  bool failed = false;

  const Addresses many = AddressesOf(demo, "13000");
  std::vector<double> firstMs, firstCurlMs, againMs, listingMs;
  // Each run writes into a folder of its own and nothing is removed until the rounds are over:
  // right after thousands of files are removed, the file system takes longer to create new ones,
  // and neither side should pay for the other's removals.
  const auto folderOf = [&root](const std::string& name, int round, int pair = 0) {
    return root / (name + "-" + std::to_string(round) + "-" + std::to_string(pair));
  };
  for (int round = 0; round < rounds; ++round) {
    const fs::path archiveDir = folderOf("archive", round);
    bool curlOk = false;
    ChildRun first;
    // The side that goes second meets what the first left the disk to write: they take turns.
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        firstCurlMs.push_back(CurlArchiveMs(many, folderOf("curl", round), 4, &curlOk));
      } else {
        first = Archive(host, {"archive", "--jobs", "4", "13000", archiveDir.string()});
        firstMs.push_back(first.ms);
      }
    }
    bool againOk = true;
    for (int pair = 0; pair < kAgainPairs; ++pair) {
      const fs::path listingDir = folderOf("listing", round, pair);
      fs::create_directories(listingDir);
      const ChildRun listing = Curl(many.listing, listingDir, 0);
      listingMs.push_back(listing.ms);
      const ChildRun again =
          Archive(host, {"archive", "--jobs", "4", "13000", archiveDir.string()});
      againMs.push_back(again.ms);
      againOk = againOk && listing.code == 0 && again.code == 0 &&
                CountLines(again.out, "present") == 3000;
    }
    if (!curlOk || first.code != 0 || CountLines(first.out, "saved") != 3000 || !againOk) {
      std::fprintf(stderr, "round %d: a run did not do the whole work\n", round + 1);
      failed = true;
    }
  }
  for (const fs::directory_entry& folder : fs::directory_iterator(root)) Clear(folder.path());

  const fs::path archiveDir = root / "archive";
  const fs::path curlDir = root / "curl";
  const Addresses large = AddressesOf(demo, demo::kLargeUserId);
  std::vector<double> largeMs, largeCurlMs, largePeak;
  for (int round = 0; round < rounds; ++round) {
    bool curlOk = false;
    largeCurlMs.push_back(CurlArchiveMs(large, curlDir, 8, &curlOk));
    Clear(curlDir);
    const ChildRun run = Archive(
        host, {"archive", "--jobs", "8", std::string(demo::kLargeUserId), archiveDir.string()});
    largeMs.push_back(run.ms);
    largePeak.push_back(run.peakMiB);
    Clear(archiveDir);
    if (!curlOk || run.code != 0 || CountLines(run.out, "saved") != 8) {
      std::fprintf(stderr, "round %d: a large run did not do the whole work\n", round + 1);
      failed = true;
    }
  }
  const ChildRun idle = InChild([](int) { return 0; });
  Clear(root);

  std::printf(
      "archive_bench: %d rounds, medians (the curl reference runs in the same round; the complete "
      "folder %d times a round)\n",
      rounds, kAgainPairs);
  Report("13000, 3000 works, --jobs 4, empty folder", firstMs, firstCurlMs,
         "curl lists, --parallel 4");
  Report("13000 again on the complete folder", againMs, listingMs, "curl, list pages alone");
  Report("10008, 8 x 256 MiB, --jobs 8", largeMs, largeCurlMs, "curl lists, --parallel 8");
  std::printf(
      "peak resident memory of the 8 x 256 MiB archive: %.1f MiB (an idle child: %.1f MiB)\n",
      *std::max_element(largePeak.begin(), largePeak.end()), idle.peakMiB);
  return failed ? 1 : 0;
}
