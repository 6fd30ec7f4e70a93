#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Service.h"
#include "demo/DemoService.h"
#include "follow/FollowList.h"
#include "platform/files/AppFolders.h"

namespace singrove::bench {

// The demo service on a free port, the flows pointed at it, and a scratch folder that holds the
// configuration and state folders (the follow list, the run log) and the followed singers' folders.
class FollowDemo {
 public:
  explicit FollowDemo(const std::vector<std::string>& uids) {
    scratch_ = std::filesystem::temp_directory_path() /
               ("singrove-follow-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch_);
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (scratch_ / "state").c_str(), 1);
    if (!demo_.Start(0)) return;
    SetServiceHostForTests("127.0.0.1:" + std::to_string(demo_.Port()));
    for (const std::string& uid : uids) {
      const follow::ChangeResult followed =
          follow::Follow(ConfigurationFolder(), {.uid = uid, .dir = scratch_ / uid});
      ready_ = ready_ && followed.status == follow::ChangeResult::Status::kDone;
    }
  }
  ~FollowDemo() {
    SetServiceHostForTests("");
    demo_.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
  FollowDemo(const FollowDemo&) = delete;
  FollowDemo& operator=(const FollowDemo&) = delete;

  bool Ready() const { return ready_ && demo_.Port() != 0; }
  // Empties the singers' folders and the run log: the next sync saves everything again.
  void Reset(const std::vector<std::string>& uids) const {
    std::error_code ignored;
    for (const std::string& uid : uids) std::filesystem::remove_all(scratch_ / uid, ignored);
    std::filesystem::remove_all(scratch_ / "state", ignored);
  }

 private:
  DemoService demo_;
  std::filesystem::path scratch_;
  bool ready_ = true;
};

}  // namespace singrove::bench
