// A mount or unmount while a read runs on another thread: the read runs
// without the drive lock, so the image change does not wait for it, and the
// reference the read holds keeps the old source alive until the read is done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "driver/core/scsi/scsi_opcodes.h"
#include "tests/driver_core/scsi/drive_harness.h"

namespace ondrel::scsi_test {
namespace {

// A one-shot gate a thread can wait on.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(m_);
    return cv_.wait_for(g, limit, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

constexpr auto kLimit = std::chrono::seconds(10);

class ReadDuringImageChange : public DriveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadDuringImageChange, TheReadFinishesOnTheOldImageWhichIsFreedAfterIt) {
  const bool replace = GetParam();  // true: mount another image; false: unmount
  std::atomic<bool> old_destroyed{false};
  FakeImageSource* old_image = mount(1000);
  old_image->destroyed = &old_destroyed;
  Gate read_started, may_finish;
  old_image->during_read = [&] {
    read_started.open();
    ASSERT_TRUE(may_finish.wait_for(kLimit));
  };

  auto reader = std::async(std::launch::async, [&] { return run({opcode::kRead10, 0, 0, 0, 0, 20, 0, 0, 2}, 4096); });
  ASSERT_TRUE(read_started.wait_for(kLimit));

  // The image changes while the read is inside the source.
  auto change = std::async(std::launch::async, [&] {
    if (replace) {
      mount(2000);
    } else {
      unmount();
    }
  });
  const bool changed_without_waiting = change.wait_for(kLimit) == std::future_status::ready;
  EXPECT_TRUE(changed_without_waiting) << "the image change waited for the read";
  EXPECT_FALSE(old_destroyed.load()) << "the source was freed under a running read";

  may_finish.open();
  const SrbResult r = reader.get();
  change.get();
  expect_success(r, 4096);
  EXPECT_EQ(r.data[2048 + 5], FakeImageSource::pattern_byte(21, 5));
  EXPECT_TRUE(old_destroyed.load()) << "the read's release was the last one";

  // The drive goes on with its new state.
  const SrbResult next = run({opcode::kTestUnitReady}, 0);
  if (replace) {
    expect_success(next, 0);
    EXPECT_EQ(run({opcode::kReadCapacity}, 8).returned_hex(), "00 00 07 CF 00 00 08 00");
  } else {
    expect_check_condition(next, sense::kMediumNotPresent);
  }
}

INSTANTIATE_TEST_SUITE_P(MountOrUnmount, ReadDuringImageChange, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Mount" : "Unmount"; });

}  // namespace
}  // namespace ondrel::scsi_test
