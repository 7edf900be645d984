/*
 * Tests requests: completion routines stack up and run from the last one set, and one that returns
 * STATUS_MORE_PROCESSING_REQUIRED pauses completion until complete_request is called again. Also
 * covered are waiting on another thread, cancellation racing completion under a cancel lock shared
 * by all requests, and dispatch down a stack of devices made on a Kernel. The same ownership rule
 * appears throughout: whoever takes the cancel routine out, by set_cancel_routine(nullptr) or by
 * cancel_request, completes the request.
 */
#include "driver/platform/io/request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "driver/platform/io/device.h"
#include "driver/platform/io/device_control.h"
#include "driver/platform/kernel.h"
#include "tests/platform/temp_folder.h"

namespace corv::platform {
namespace {

TEST(Request, CompletionRoutinesRunLastSetFirstAndCanTakeTheRequestBack) {
  Request request;
  std::vector<int> order;
  std::atomic<int> finals{0};
  request.set_on_complete([&](Request&) { finals++; });
  request.set_completion_routine(nullptr, [&](Device*, Request&) {
    order.push_back(1);
    return STATUS_SUCCESS;
  });
  // This routine was set second, so it runs first.
  request.set_completion_routine(nullptr, [&](Device*, Request& r) {
    order.push_back(2);
    r.io_status.status = STATUS_BUFFER_OVERFLOW;  // a lower layer's answer, adjusted
    return STATUS_MORE_PROCESSING_REQUIRED;
  });
  // Routine 2 changes the status to overflow and returns more-processing. That stops completion
  // before routine 1 and before on_complete.
  complete_request(request, STATUS_SUCCESS, 7);
  EXPECT_EQ(order, (std::vector<int>{2}));
  EXPECT_EQ(finals.load(), 0) << "a routine that keeps the request stops the completion";
  // The one-argument form resumes with the io_status already on the request. It runs routine 1 and
  // then on_complete, keeping the overflow status and information 7.
  complete_request(request);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(finals.load(), 1);
  EXPECT_EQ(request.io_status.status, STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(request.io_status.information, 7u);
}

TEST(Request, WaitingSeesCompletionFromAnotherThread) {
  Request request;
  // A 1 ms wait on a request that nobody has completed returns false.
  EXPECT_FALSE(wait_for_completion(request, std::chrono::milliseconds(1)));
  std::thread completer([&] { complete_request(request, STATUS_CANCELLED, 0); });
  // With no timeout, this blocks until the other thread has completed the request.
  wait_for_completion(request);
  completer.join();
  EXPECT_TRUE(request.completed());
  EXPECT_EQ(request.io_status.status, STATUS_CANCELLED);
}

// The queue's pattern: whoever takes the cancel routine out owns the request.
void cancel_routine_completes(Device*, Request& request) {
  // The cancel lock is released before completing, because completion may run routines that take
  // the lock again.
  release_cancel_lock();
  complete_request(request, STATUS_CANCELLED, 0);
}

TEST(RequestCancel, CancelAndCompletionRacingCompleteExactlyOnce) {
  int cancelled_wins = 0;
  int completer_wins = 0;
  for (int round = 0; round < 300; ++round) {
    Request request;
    std::atomic<int> completions{0};
    request.set_on_complete([&](Request&) { completions++; });
    request.mark_pending();
    request.set_cancel_routine(cancel_routine_completes);
    std::atomic<bool> go{false};
    std::thread completer([&] {
      // Both threads spin on go, so they start at the same moment and the race happens on most
      // rounds.
      while (!go.load()) {
      }
      // A non-null return means the completer took the routine out and owns the request. A null
      // return means cancel_request got it first, so the completer does nothing.
      if (request.set_cancel_routine(nullptr) != nullptr) complete_request(request, STATUS_SUCCESS, 0);
    });
    std::thread canceller([&] {
      while (!go.load()) {
      }
      cancel_request(request);
    });
    go = true;
    completer.join();
    canceller.join();
    // Exactly one completion happens whichever side wins. cancelled() is true even when the
    // completer wins, because cancel_request marks the request in either case.
    ASSERT_EQ(completions.load(), 1) << "round " << round;
    EXPECT_TRUE(request.cancelled());
    (request.io_status.status == STATUS_CANCELLED ? cancelled_wins : completer_wins)++;
  }
  // Only the total is checked: the split between the two winners may vary from run to run.
  EXPECT_EQ(cancelled_wins + completer_wins, 300);
}

TEST(RequestCancel, WithoutRoutineOnlyMarksAndLockIsFreeAfterwards) {
  Request request;
  // With no cancel routine, cancel_request returns false and only sets the cancelled mark. It does
  // not complete the request.
  EXPECT_FALSE(cancel_request(request));
  EXPECT_TRUE(request.cancelled());
  EXPECT_FALSE(request.completed());

  // A routine that forgets to release the lock: cancel_request releases it, so
  // the next cancel does not hang.
  Request first;
  // This routine never calls release_cancel_lock.
  first.set_cancel_routine([](Device*, Request& r) { complete_request(r, STATUS_CANCELLED, 0); });
  EXPECT_TRUE(cancel_request(first));
  Request second;
  second.set_cancel_routine(cancel_routine_completes);
  // If the lock had been left held, this call would hang. It returns true and completes the
  // request instead.
  EXPECT_TRUE(cancel_request(second));
  EXPECT_EQ(second.io_status.status, STATUS_CANCELLED);
  // Cancelling a completed request does nothing.
  EXPECT_FALSE(cancel_request(second));
}

TEST(RequestCancel, RoutinesRunOneAtATime) {
  // counters[0]: routines running now; counters[1]: times two ran at once.
  auto routine = [](Device*, Request& r) {
    // driver_context[0] carries the address of the two counters into the routine.
    auto* counters = static_cast<std::atomic<int>*>(r.driver_context[0]);
    // fetch_add returns the old count, so anything other than 0 means another routine was running
    // at the same time.
    if (counters[0].fetch_add(1) != 0) counters[1]++;
    // The sleep keeps each routine inside long enough for an overlap to be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    counters[0]--;
    release_cancel_lock();
    complete_request(r, STATUS_CANCELLED, 0);
  };
  std::atomic<int> counters[2];
  counters[0] = 0;
  counters[1] = 0;
  std::vector<std::unique_ptr<Request>> requests;
  for (int i = 0; i < 8; ++i) {
    requests.push_back(std::make_unique<Request>());
    requests.back()->driver_context[0] = counters;
    requests.back()->set_cancel_routine(routine);
  }
  std::vector<std::thread> threads;
  // Eight threads cancel eight different requests. The overlap count stays 0 only if one cancel
  // lock covers every request.
  for (auto& request : requests) threads.emplace_back([&request] { cancel_request(*request); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counters[1].load(), 0);
}

class RequestWithDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(Kernel::create(KernelConfig{folder_.path()}, &kernel_), STATUS_SUCCESS);
    // The driver needs its kernel pointer set before create_device can use it.
    driver_.kernel = kernel_.get();
  }
  testing::TempFolder folder_;
  std::unique_ptr<Kernel> kernel_;
  DriverObject driver_;
};

TEST_F(RequestWithDevice, MissingDispatchRoutineIsAnInvalidDeviceRequest) {
  Device* device = nullptr;
  ASSERT_EQ(create_device(driver_, DeviceSpec{"\\Device\\Plain"}, nullptr, &device), STATUS_SUCCESS);
  auto request = build_device_control_request(0x222000, {}, 0);
  // driver_ has no device-control dispatch, so sending gives an invalid-device-request status. The
  // request still records the device it reached.
  EXPECT_EQ(send_request(*device, *request), STATUS_INVALID_DEVICE_REQUEST);
  EXPECT_EQ(request->current_device(), device);
}

TEST_F(RequestWithDevice, BufferedOutputIsCopiedBackOnlyForSuccessAndWarnings) {
  const uint8_t input[3] = {1, 2, 3};
  // The 3 input bytes are copied to the start of an 8-byte system buffer, sized to the output
  // length.
  auto request = build_device_control_request(0x222000, input, 8);
  ASSERT_EQ(request->system_buffer.size(), 8u);
  EXPECT_EQ(request->system_buffer[2], 3);
  struct Case {
    NTSTATUS status;
    uint64_t information;
    std::size_t copied;
  } cases[] = {
      {STATUS_SUCCESS, 5, 5},
      {STATUS_SUCCESS, 100, 8},          // never more than the output length
      {STATUS_BUFFER_OVERFLOW, 8, 8},    // a warning still copies
      {STATUS_INVALID_PARAMETER, 8, 0},  // an error copies nothing
  };
  for (const Case& c : cases) {
    request->io_status = {c.status, c.information};
    // Each case is set in io_status by hand and then run through copied_output.
    EXPECT_EQ(copied_output(*request).size(), c.copied) << std::hex << c.status;
  }
}

TEST_F(RequestWithDevice, ForwardAndWaitGetsTheAnswerOfAnAsynchronousLowerDriver) {
  DriverObject lower_driver;
  lower_driver.kernel = kernel_.get();
  std::thread later;
  // The lower driver marks the request pending and returns STATUS_PENDING. Another thread
  // completes it 5 ms later with information 4.
  lower_driver.dispatch[major::kDeviceControl] = [&later](Device&, Request& request) {
    request.mark_pending();
    later = std::thread([&request] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      complete_request(request, STATUS_SUCCESS, 4);
    });
    return STATUS_PENDING;
  };
  driver_.dispatch[major::kDeviceControl] = [](Device& self, Request& request) {
    // forward_and_wait blocks until the lower driver completes the request. The upper driver then
    // completes it again with complete_request, after adding 1 to information.
    NTSTATUS status = forward_and_wait(self, *self.attached_to(), request);
    request.io_status.information += 1;  // the upper layer adds to the answer
    complete_request(request);
    return status;
  };
  Device* lower = nullptr;
  Device* upper = nullptr;
  ASSERT_EQ(create_device(lower_driver, DeviceSpec{}, nullptr, &lower), STATUS_SUCCESS);
  ASSERT_EQ(create_device(driver_, DeviceSpec{}, nullptr, &upper), STATUS_SUCCESS);
  // attach_device returns the device it attached to, which here is lower.
  ASSERT_EQ(attach_device(*upper, *lower).get(), lower);
  auto request = build_device_control_request(0x222000, {}, 4);
  // attached_top finds upper, so the request enters at the top of the stack.
  EXPECT_EQ(send_request(*attached_top(*lower), *request), STATUS_SUCCESS);
  // The completing thread is joined before the check. Information should be 4 from the lower
  // driver plus 1 from the upper, which is 5.
  later.join();
  EXPECT_EQ(request->io_status.information, 5u);
}

}  // namespace
}  // namespace corv::platform
