/*
 * Checks that an installed StopSignals turns SIGTERM and SIGINT sent to this process into wake-ups
 * reporting the signal number, that a second install fails while one exists, and that request_stop
 * makes wait return 0.
 */
#include "driver/host/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace corv::host {
namespace {

TEST(StopSignals, TermAndIntWakeTheWaiterInsteadOfEndingTheProcess) {
  auto signals = StopSignals::install();
  ASSERT_NE(signals, nullptr);
  EXPECT_EQ(StopSignals::install(), nullptr) << "one at a time";
  int number = -1;
  EXPECT_FALSE(signals->wait_for(std::chrono::milliseconds(1), &number));
  for (int sent : {SIGTERM, SIGINT}) {
    ASSERT_EQ(::kill(::getpid(), sent), 0);
    ASSERT_TRUE(signals->wait_for(std::chrono::seconds(10), &number));
    EXPECT_EQ(number, sent);
  }
  signals->request_stop();
  EXPECT_EQ(signals->wait(), 0);
  signals.reset();
  EXPECT_NE(StopSignals::install(), nullptr) << "free again once the first is gone";
}

}  // namespace
}  // namespace corv::host
