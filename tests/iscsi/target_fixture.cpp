/*
 * Implements TargetTest's helpers: logged-in sessions on a drive's target, mount and unmount
 * through the daemon's corvadelctl, and a bounded polling wait.
 */
#include "tests/iscsi/target_fixture.h"

#include <chrono>
#include <thread>

namespace corv::iscsi::testing {

std::unique_ptr<Initiator> TargetTest::session(uint32_t drive_id) {
  auto initiator = std::make_unique<Initiator>();
  // EXPECT rather than ASSERT, so a failed login still returns the initiator; the message carries
  // the initiator's error and the daemon log.
  EXPECT_TRUE(initiator->login(daemon_.portal(), target_of(drive_id))) << initiator->error() << daemon_.log();
  return initiator;
}

void TargetTest::mount(const std::string& image, uint32_t drive_id) {
  std::string output;
  // ASSERT in a void helper returns only from this helper; the calling test goes on running.
  ASSERT_TRUE(daemon_.ctl({"mount", std::to_string(drive_id), image}, &output)) << output;
}

void TargetTest::unmount(uint32_t drive_id) {
  std::string output;
  ASSERT_TRUE(daemon_.ctl({"unmount", std::to_string(drive_id)}, &output)) << output;
}

// Checks every 100 ms for 20 s, then once more after the deadline, so a condition that came true
// during the last sleep still counts.
bool TargetTest::eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

}  // namespace corv::iscsi::testing
