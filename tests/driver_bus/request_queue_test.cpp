// The request queue: who executes a request, cancellation, cleanup, the
// missing-buffer case and the pass-through write-back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "driver/core/queue/request_queue.h"
#include "shared/records/control_codes.h"
#include "shared/records/control_records.h"
#include "shared/records/endian.h"
#include "tests/driver_bus/bus_harness.h"
#include "tests/driver_bus/drive_fixtures.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {
namespace {

using corv::platform::Irql;
using corv::platform::Request;
using corv::testing::TempDir;

// Same setup as the PnP fixture, plus helpers on the global request queue that the bus's drives
// share.
class RequestQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<BusHarness>(state_.path());
    ASSERT_EQ(harness_->add_bus(), corv::STATUS_SUCCESS);
    drive_ = find_present_drive(harness_->bus(), 1);
    ASSERT_TRUE(drive_);
  }

  RequestQueue& queue() { return harness_->globals().queue; }

  // Submits a request from a raised level and waits until the worker has
  // taken it off the list (it then blocks on the drive lock the test holds).
  void submit_taken_by_worker(Request& request) {
    call_driver(*drive_->self, request);
    // Polls for up to about 10 s. An empty list alone is also true before the request was listed,
    // so running() must be true as well.
    for (int i = 0; i < 10000 && (queue().queued_count() != 0 || !queue().running()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(queue().queued_count(), 0u);
    ASSERT_TRUE(queue().running());
  }

  TempDir state_;
  std::unique_ptr<BusHarness> harness_;
  DriveRef drive_;
};

// call_driver returns PENDING even though the read was carried out on the calling thread and
// completed before the call returned.
TEST_F(RequestQueueTest, PassiveReadRunsInTheSubmittingThreadBeforeSubmitReturns) {
  const std::string path = state_.file("plain.iso");
  // A 40-block image, enough for blocks 20 and 21.
  ASSERT_TRUE(write_plain_image(path, 40));
  ASSERT_TRUE(mount_path(*drive_, path));
  // Reads 2 blocks from block 20: 2 × 2048 = 4096 bytes. data[0] is image byte 20 × 2048 = 40960,
  // and data[4095] is byte 22 × 2048 − 1 = 45055.
  auto cdb = read10(20, 2);
  auto request = class_request(*cdb);
  std::thread::id completed_on;
  request->set_on_complete([&](Request&) { completed_on = std::this_thread::get_id(); });

  EXPECT_EQ(call_driver(*drive_->self, *request), corv::STATUS_PENDING);
  EXPECT_TRUE(request->pending());
  EXPECT_EQ(completed_on, std::this_thread::get_id());
  EXPECT_EQ(request->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(request->io_status.information, 2u * 2048);
  EXPECT_EQ(cdb->block.srb_status, srb_status::kSuccess);
  EXPECT_EQ(cdb->data[0], plain_image_byte(20 * 2048));
  EXPECT_EQ(cdb->data[4095], plain_image_byte(22 * 2048 - 1));
}

// A caller at a raised level, or with kernel APCs disabled, must not run the
// queue itself: the worker does.
TEST_F(RequestQueueTest, RaisedCallersLeaveTheRunToTheWorker) {
  struct Case {
    Irql irql;
    bool apcs_disabled;
  };
  // Covers dispatch level, APC level, and passive level with kernel APCs disabled.
  for (const Case& c : {Case{Irql::kDispatch, false}, Case{Irql::kApc, false}, Case{Irql::kPassive, true}}) {
    auto cdb = inquiry(96);
    auto request = class_request(*cdb, c.irql, c.apcs_disabled);
    std::promise<std::thread::id> completed_on;
    request->set_on_complete([&](Request&) { completed_on.set_value(std::this_thread::get_id()); });
    std::future<std::thread::id> completion = completed_on.get_future();
    std::unique_lock<std::mutex> hold(drive_->drive.lock);  // nothing can finish before the check below
    EXPECT_EQ(call_driver(*drive_->self, *request), corv::STATUS_PENDING);
    EXPECT_FALSE(request->completed());
    hold.unlock();
    ASSERT_EQ(completion.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A completion thread different from the test thread shows the worker ran the request.
    EXPECT_NE(completion.get(), std::this_thread::get_id());
    EXPECT_EQ(request->io_status.status, corv::STATUS_SUCCESS);
    // Only 36 bytes come back, although the allocation is 96.
    EXPECT_EQ(request->io_status.information, 36u);
  }
}

// The request taken from dispatch level is held on the worker by the drive lock. While that run is
// active, a passive request stays listed and can still be cancelled.
TEST_F(RequestQueueTest, CancelCompletesAQueuedRequestButNotOneAlreadyTaken) {
  auto taken_cdb = test_unit_ready();
  auto taken = class_request(*taken_cdb, Irql::kDispatch);
  auto queued_cdb = inquiry(36);
  auto queued = class_request(*queued_cdb);
  {
    std::unique_lock<std::mutex> hold(drive_->drive.lock);
    submit_taken_by_worker(*taken);
    EXPECT_EQ(call_driver(*drive_->self, *queued), corv::STATUS_PENDING);  // a run is active: it waits
    EXPECT_EQ(queue().queued_count(), 1u);

    // A successful cancel completes the request at once, with CANCELLED and 0 information, and
    // empties the list.
    EXPECT_TRUE(corv::platform::cancel_request(*queued));
    ASSERT_TRUE(queued->completed());
    EXPECT_EQ(queued->io_status.status, corv::STATUS_CANCELLED);
    EXPECT_EQ(queued->io_status.information, 0u);
    EXPECT_EQ(queue().queued_count(), 0u);

    EXPECT_FALSE(corv::platform::cancel_request(*taken));  // its cancel routine is gone
    EXPECT_FALSE(taken->completed());
  }
  // The lock is released at the end of the block above, so the taken request can now finish.
  ASSERT_TRUE(corv::platform::wait_for_completion(*taken, std::chrono::seconds(10)));
  // The empty drive answers TEST UNIT READY with a check condition, normally.
  EXPECT_EQ(taken->io_status.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(taken_cdb->block.srb_status, srb_status::kCommandFailed);
  EXPECT_EQ(queued_cdb->block.srb_status, srb_status::kPending);  // never executed
}

// Two requests for drive_ and one for the other drive wait behind the blocked run. Cleanup of
// drive_ must take the list from 3 to 1.
TEST_F(RequestQueueTest, CleanupOfADriveCancelsOnlyItsQueuedRequests) {
  DriveRef other;
  ASSERT_EQ(create_drive(harness_->bus(), allocate_drive_id(harness_->globals()), &other), corv::STATUS_SUCCESS);
  harness_->settle();
  auto taken_cdb = test_unit_ready();
  auto taken = class_request(*taken_cdb, Irql::kDispatch);
  std::vector<std::unique_ptr<Cdb>> cdbs;
  std::vector<std::unique_ptr<Request>> mine;
  for (int i = 0; i < 2; ++i) {
    cdbs.push_back(inquiry(36));
    mine.push_back(class_request(*cdbs.back()));
  }
  auto other_cdb = inquiry(36);
  auto for_other = class_request(*other_cdb);
  {
    std::unique_lock<std::mutex> hold(drive_->drive.lock);
    submit_taken_by_worker(*taken);
    for (auto& request : mine) call_driver(*drive_->self, *request);
    call_driver(*other->self, *for_other);
    ASSERT_EQ(queue().queued_count(), 3u);

    // The cleanup request itself completes with SUCCESS.
    EXPECT_EQ(send_major(*drive_->self, corv::platform::major::kCleanup)->io_status.status, corv::STATUS_SUCCESS);
    for (auto& request : mine) {
      ASSERT_TRUE(request->completed());
      EXPECT_EQ(request->io_status.status, corv::STATUS_CANCELLED);
    }
    EXPECT_EQ(queue().queued_count(), 1u);
  }
  ASSERT_TRUE(corv::platform::wait_for_completion(*taken, std::chrono::seconds(10)));
  ASSERT_TRUE(corv::platform::wait_for_completion(*for_other, std::chrono::seconds(10)));
  EXPECT_EQ(for_other->io_status.status, corv::STATUS_SUCCESS);
  // The other drive's request survives cleanup and later runs normally, returning 36 bytes.
  EXPECT_EQ(for_other->io_status.information, 36u);
}

// Submitted at passive level, the request has completed by the time call_driver returns. The
// transfer length is reset to 0.
TEST_F(RequestQueueTest, DataTransferWithoutABufferFailsWithNoBufferStatus) {
  auto cdb = inquiry(36);
  cdb->block.data_buffer = nullptr;  // asks for data in, describes no buffer
  auto request = class_request(*cdb);
  EXPECT_EQ(call_driver(*drive_->self, *request), corv::STATUS_PENDING);
  ASSERT_TRUE(request->completed());
  EXPECT_EQ(request->io_status.status, corv::STATUS_UNSUCCESSFUL);
  EXPECT_EQ(cdb->block.srb_status, srb_status::kNoBuffer);
  EXPECT_EQ(cdb->block.data_transfer_length, 0u);
}

// The queue writes ScsiStatus, SenseInfoLength and DataTransferLength back into
// the caller's record, at the offsets both record widths share.
TEST_F(RequestQueueTest, PassThroughWritesTheResultIntoTheCallersRecord) {
  struct Case {
    std::unique_ptr<Cdb> cdb;
    uint8_t scsi_status;
    uint32_t transferred;
  };
  // INQUIRY returns status 0 and 36 bytes. TEST UNIT READY on the empty drive returns status 2
  // (check condition) and no data.
  Case cases[] = {{inquiry(36), 0, 36}, {test_unit_ready(), 2, 0}};
  for (Case& c : cases) {
    auto request = std::make_unique<Request>();
    request->major_function = corv::platform::major::kDeviceControl;
    request->control_code = corv::IOCTL_SCSI_PASS_THROUGH;
    // 56 + 36 + 18 = 110 bytes, used both as input and output length.
    request->input_length = request->output_length = 56 + 36 + 18;
    // Filling with 0xEE means the checks below only pass for bytes the queue actually wrote.
    request->system_buffer.assign(request->output_length, 0xEE);
    // A copy of the fixture's block is made on the heap, and ownership passes to the queue.
    auto block = std::make_unique<ScsiRequestBlock>(c.cdb->block);
    ASSERT_EQ(queue_pass_through(*drive_, *request, std::move(block)), corv::STATUS_PENDING);
    ASSERT_TRUE(request->completed());
    const uint8_t* record = request->system_buffer.data();
    EXPECT_EQ(record[corv::pass_through::kScsiStatus.offset], c.scsi_status);
    // The sense length is 18 in both cases.
    EXPECT_EQ(record[corv::pass_through::kSenseInfoLength.offset], 18);
    EXPECT_EQ(corv::load_le32(record + corv::pass_through::kDataTransferLength.offset), c.transferred);
    EXPECT_EQ(request->io_status.status, corv::STATUS_SUCCESS);
    // information is the whole output length of 110, not the transferred count.
    EXPECT_EQ(request->io_status.information, request->output_length);
  }
  EXPECT_EQ(cases[1].cdb->sense[12], 0x3A);  // medium not present
}

// Only the pass-through code is accepted. Any other code completes with INVALID_DEVICE_REQUEST
// without running the block.
TEST_F(RequestQueueTest, PassThroughOfAnotherCodeIsRefused) {
  auto cdb = inquiry(36);
  auto request = std::make_unique<Request>();
  request->control_code = corv::IOCTL_SCSI_MINIPORT;
  request->system_buffer.assign(64, 0);
  queue_pass_through(*drive_, *request, std::make_unique<ScsiRequestBlock>(cdb->block));
  ASSERT_TRUE(request->completed());
  EXPECT_EQ(request->io_status.status, corv::STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(cdb->data[0], 0);  // not executed
}

// The routine runs on the worker thread, so Seen is guarded by a mutex. The test polls for up to
// about 10 s for both calls and expects them in submission order, 7 then 8.
TEST_F(RequestQueueTest, WorkItemsRunOnTheWorkerWithTheirArguments) {
  struct Seen {
    std::mutex mutex;
    std::vector<std::pair<corv::platform::Device*, uint32_t>> calls;
  } seen;
  // The void* argument carries the Seen pointer. The routine records the target device and the
  // value it was given.
  auto routine = [](corv::platform::Device& target, void* argument, uint32_t value) {
    auto* s = static_cast<Seen*>(argument);
    std::lock_guard<std::mutex> lock(s->mutex);
    s->calls.emplace_back(&target, value);
  };
  queue_work_item(queue(), harness_->bus_device(), routine, &seen, 7);
  queue_work_item(queue(), harness_->bus_device(), routine, &seen, 8);
  for (int i = 0; i < 10000; ++i) {
    {
      std::lock_guard<std::mutex> lock(seen.mutex);
      if (seen.calls.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::lock_guard<std::mutex> lock(seen.mutex);
  ASSERT_EQ(seen.calls.size(), 2u);
  EXPECT_EQ(seen.calls[0].first, harness_->bus_device().get());
  EXPECT_EQ(seen.calls[0].second, 7u);
  EXPECT_EQ(seen.calls[1].second, 8u);
}

}  // namespace
}  // namespace ondrel::testing
