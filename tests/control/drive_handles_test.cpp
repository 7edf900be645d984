// Create, close and cleanup of a drive device: cleanup cancels the requests
// still queued for the drive (through its handle, when it names one), while
// one already executing completes normally.
#include <chrono>
#include <thread>

#include "driver/core/queue/request_queue.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/io/function_codes.h"
#include "shared/records/control_codes.h"
#include "tests/control/control_fixture.h"

namespace ondrel::control_test {
namespace {

namespace major = corv::platform::major;
using std::chrono::milliseconds;

// A buffered INQUIRY pass-through sent from raised level, so that the worker
// executes it rather than the sending thread.
std::unique_ptr<corv::platform::Request> raised_inquiry() {
  // The record is the 64-bit layout, and the 36 INQUIRY bytes follow it directly: data_offset
  // equals the record size, no sense area is asked for, and the output length is record + 36.
  const uint32_t record = uint32_t(corv::pass_through_size(false));
  PassThrough pt{inquiry_cdb(36), 0, 0, 1, 36, record};
  auto request =
      corv::platform::build_device_control_request(corv::IOCTL_SCSI_PASS_THROUGH, encode_record(pt, false), record + 36);
  // Without the raised level the sending thread would run the request itself and call_driver would
  // not return STATUS_PENDING, so the tests could not hold it in the queue.
  request->caller.irql = corv::platform::Irql::kDispatch;
  return request;
}

// Polls a condition every 10 ms for up to 500 tries, about five seconds, then checks it once more
// so that a condition met during the last sleep still counts.
template <class Predicate>
bool wait_until(Predicate done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return done();
}

// Uses a single drive with one opened handle, so the cleanup is not tied to a particular handle.
TEST_F(ControlTest, CleanupCancelsQueuedRequestsButNotTheRunningOne) {
  DriveRef drive = driver().drive_in_slot(0);
  corv::platform::Device& device = *drive->self;
  RequestQueue& queue = driver().globals().queue;
  // The create opens the handle that the later cleanup and close act on.
  ASSERT_EQ(driver().send_major(device, major::kCreate), corv::STATUS_SUCCESS);

  // Holding the drive lock stalls the first request inside execution.
  std::unique_lock<std::mutex> stall(drive->drive.lock);
  auto running = raised_inquiry();
  ASSERT_EQ(corv::platform::call_driver(device, *running), corv::STATUS_PENDING);
  // The first request counts as running only once the worker has taken it off the queue, and it
  // then blocks on the held drive lock; the next two requests stay queued behind it.
  ASSERT_TRUE(wait_until([&] { return queue.running() && queue.queued_count() == 0; }));

  auto queued1 = raised_inquiry();
  auto queued2 = raised_inquiry();
  ASSERT_EQ(corv::platform::call_driver(device, *queued1), corv::STATUS_PENDING);
  ASSERT_EQ(corv::platform::call_driver(device, *queued2), corv::STATUS_PENDING);
  EXPECT_EQ(queue.queued_count(), 2u);

  // Cleanup returns success itself and completes the queued requests as cancelled, with
  // Information 0 since they moved no bytes.
  ASSERT_EQ(driver().send_major(device, major::kCleanup), corv::STATUS_SUCCESS);
  for (auto* r : {queued1.get(), queued2.get()}) {
    ASSERT_TRUE(corv::platform::wait_for_completion(*r, milliseconds(5000)));
    EXPECT_EQ(r->io_status.status, corv::STATUS_CANCELLED);
    EXPECT_EQ(r->io_status.information, 0u);
  }
  // The running request is still blocked on the lock, which shows that cleanup does not cancel or
  // complete it.
  EXPECT_FALSE(running->completed());

  stall.unlock();
  ASSERT_TRUE(corv::platform::wait_for_completion(*running, milliseconds(5000)));
  EXPECT_EQ(running->io_status.status, corv::STATUS_SUCCESS);
  // The record comes back at the start of the system buffer; a transfer length of 36 shows the
  // INQUIRY ran to the end after the lock was released.
  const corv::SCSI_PASS_THROUGH r = corv::decode_pass_through(running->system_buffer.data(), false);
  EXPECT_EQ(r.data_transfer_length, 36u);
  EXPECT_EQ(driver().send_major(device, major::kClose), corv::STATUS_SUCCESS);
}

// Two handles on one drive: the cleanup of the first cancels the requests
// sent through it and leaves the other handle's queued ones to complete.
TEST_F(ControlTest, CleanupThroughAHandleCancelsOnlyThatHandlesRequests) {
  DriveRef drive = driver().drive_in_slot(0);
  corv::platform::Device& device = *drive->self;
  RequestQueue& queue = driver().globals().queue;
  // Only the two variables' addresses matter: each stands for one handle's file object, and the
  // equal values have no effect.
  const int first_handle = 0, second_handle = 0;

  std::unique_lock<std::mutex> stall(drive->drive.lock);
  auto running = raised_inquiry();
  running->file_object = &first_handle;
  ASSERT_EQ(corv::platform::call_driver(device, *running), corv::STATUS_PENDING);
  ASSERT_TRUE(wait_until([&] { return queue.running() && queue.queued_count() == 0; }));
  auto mine = raised_inquiry();
  auto theirs = raised_inquiry();
  mine->file_object = &first_handle;
  theirs->file_object = &second_handle;
  ASSERT_EQ(corv::platform::call_driver(device, *mine), corv::STATUS_PENDING);
  ASSERT_EQ(corv::platform::call_driver(device, *theirs), corv::STATUS_PENDING);

  corv::platform::Request cleanup;
  cleanup.major_function = major::kCleanup;
  cleanup.file_object = &first_handle;
  // The cleanup names the first handle through its file object, so only `mine` is cancelled;
  // `running` shares that handle but is already executing.
  ASSERT_EQ(corv::platform::send_request(device, cleanup), corv::STATUS_SUCCESS);
  ASSERT_TRUE(corv::platform::wait_for_completion(*mine, milliseconds(5000)));
  EXPECT_EQ(mine->io_status.status, corv::STATUS_CANCELLED);
  EXPECT_EQ(queue.queued_count(), 1u) << "the other handle's request stays queued";
  stall.unlock();
  for (auto* r : {running.get(), theirs.get()}) {
    ASSERT_TRUE(corv::platform::wait_for_completion(*r, milliseconds(5000)));
    EXPECT_EQ(r->io_status.status, corv::STATUS_SUCCESS);
  }
}

TEST_F(ControlTest, CleanupOfOneDriveLeavesAnothersRequests) {
  // Adds a second drive; both drives feed the same global queue, so the second drive's request
  // waits behind the first drive's stalled one.
  driver().set_count(2);
  DriveRef first = driver().drive_in_slot(0);
  DriveRef second = driver().drive_in_slot(1);
  RequestQueue& queue = driver().globals().queue;

  std::unique_lock<std::mutex> stall(first->drive.lock);
  auto running = raised_inquiry();
  ASSERT_EQ(corv::platform::call_driver(*first->self, *running), corv::STATUS_PENDING);
  ASSERT_TRUE(wait_until([&] { return queue.running() && queue.queued_count() == 0; }));
  auto other = raised_inquiry();
  ASSERT_EQ(corv::platform::call_driver(*second->self, *other), corv::STATUS_PENDING);

  // Cleanup of the first drive finds nothing of its own left to cancel, because its only request
  // is already running.
  ASSERT_EQ(driver().send_major(*first->self, major::kCleanup), corv::STATUS_SUCCESS);
  EXPECT_EQ(queue.queued_count(), 1u) << "the other drive's request stays queued";
  stall.unlock();
  for (auto* r : {running.get(), other.get()}) {
    ASSERT_TRUE(corv::platform::wait_for_completion(*r, milliseconds(5000)));
    EXPECT_EQ(r->io_status.status, corv::STATUS_SUCCESS);
  }
}

}  // namespace
}  // namespace ondrel::control_test
