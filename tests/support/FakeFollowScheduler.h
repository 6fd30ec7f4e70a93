#pragma once

#include <optional>
#include <string>

#include "app/FollowScheduler.h"

namespace singrove::test {

// A scheduler that keeps the schedule in memory, or refuses with a reason (refusal) and the status
// refusedAs.
class FakeFollowScheduler final : public FollowScheduler {
 public:
  schedule::InstallResult Install(const schedule::Schedule& wanted) override {
    schedule::InstallResult result;
    result.status = schedule::InstallResult::Status::kDone;
    if (refusal) {
      result.status = refusedAs;
      result.detail = *refusal;
    } else {
      installed = wanted;
    }
    return result;
  }
  schedule::InstallResult Remove() override {
    installed.reset();
    schedule::InstallResult result;
    result.status = schedule::InstallResult::Status::kDone;
    return result;
  }
  std::optional<schedule::Schedule> Installed() override { return installed; }

  std::optional<schedule::Schedule> installed;
  std::optional<std::string> refusal;
  schedule::InstallResult::Status refusedAs = schedule::InstallResult::Status::kFailed;
};

}  // namespace singrove::test
