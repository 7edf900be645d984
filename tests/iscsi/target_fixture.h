#pragma once
// A daemon with its iSCSI target, and the helpers the end-to-end tests share.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/iscsi/initiator.h"
#include "tests/iscsi/target_daemon.h"

namespace corv::iscsi::testing {

class TargetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(daemon_.start()) << daemon_.log(); }
  // The daemon must come to an orderly stop (a sanitizer report would not).
  void TearDown() override {
    if (daemon_.running()) {
      EXPECT_EQ(daemon_.stop(), 0) << daemon_.log();
    }
  }

  // A logged-in session on drive `drive_id` (fails the test when login fails).
  std::unique_ptr<Initiator> session(uint32_t drive_id = 1);
  // Mounts `image` in drive `drive_id` through corvadelctl.
  void mount(const std::string& image, uint32_t drive_id = 1);
  void unmount(uint32_t drive_id = 1);
  // Polls `condition` for up to 20 s.
  static bool eventually(const std::function<bool()>& condition);

  TargetDaemon daemon_;
};

}  // namespace corv::iscsi::testing
