// Task management reaching commands that are still in the drive's request
// queue: ABORT TASK of one, and LUN RESET / TARGET WARM RESET from one session
// ending the tasks of every session on the drive. The daemon runs with the
// queue's hold file, so a command stays queued exactly as long as a test
// wants, whatever the machine's speed.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/iscsi/target_fixture.h"

namespace corv::iscsi::testing {
namespace {

const std::vector<uint8_t> kInquiry = {0x12, 0, 0, 0, 36, 0};
const std::vector<uint8_t> kTestUnitReady = {0, 0, 0, 0, 0, 0};
constexpr int kFunctionComplete = 0;
constexpr int kTaskAborted = 0x40;

class HeldQueueTest : public TargetTest {
 protected:
  void SetUp() override {
    hold_file_ = daemon_.dir().file("hold-queue");
    ::setenv("ONDREL_TEST_HOLD_QUEUE", hold_file_.c_str(), 1);
    TargetTest::SetUp();
    ::unsetenv("ONDREL_TEST_HOLD_QUEUE");
  }
  void TearDown() override {
    release();
    TargetTest::TearDown();
  }
  void hold() {
    const int fd = ::open(hold_file_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  void release() { ::unlink(hold_file_.c_str()); }

  // An INQUIRY that the target has put in the (held) queue.
  Initiator::Started* queued_inquiry(Initiator& initiator) {
    Initiator::Started* started = initiator.start(kInquiry, Direction::kIn, 36);
    EXPECT_NE(started, nullptr);
    // The connection handles PDUs in order: once the ping is answered, the
    // INQUIRY was submitted.
    EXPECT_TRUE(initiator.ping());
    return started;
  }

  static bool answered(void* started) { return static_cast<Initiator::Started*>(started)->answered; }

  std::string hold_file_;
};

TEST_F(HeldQueueTest, AbortTaskCancelsACommandStillInTheQueue) {
  std::unique_ptr<Initiator> initiator = session();
  hold();
  Initiator::Started* inquiry = queued_inquiry(*initiator);
  ASSERT_NE(inquiry, nullptr);
  initiator->pump(200);
  EXPECT_FALSE(inquiry->answered) << "held in the queue";

  // Answered while the queue is still held: the command was taken out of it,
  // not waited for.
  EXPECT_EQ(initiator->task_management(1 /* ABORT TASK */, inquiry->itt, inquiry->cmd_sn), kFunctionComplete);
  release();
  // The aborted command gets no answer; the session goes on.
  const Outcome next = initiator->command(kInquiry, Direction::kIn, 36);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.data.size(), 36u);
  initiator->pump(100);
  EXPECT_FALSE(inquiry->answered);
}

// A reset from one session ends the other session's queued command as
// aborted before the reset is answered; afterwards every initiator on the
// drive finds the reset as a unit attention (29/03) at its next command.
TEST_F(HeldQueueTest, ResetsEndTheTasksOfEverySessionOnTheDrive) {
  for (int function : {5 /* LUN RESET */, 6 /* TARGET WARM RESET */}) {
    SCOPED_TRACE(function);
    std::unique_ptr<Initiator> waiting = session();
    std::unique_ptr<Initiator> resetting = session();
    // A session on another drive is not touched.
    ASSERT_TRUE(daemon_.ctl({"count", "2"}));
    std::unique_ptr<Initiator> elsewhere;
    ASSERT_TRUE(eventually([&] {
      elsewhere = std::make_unique<Initiator>();
      return elsewhere->login(daemon_.portal(), target_of(2));
    }));

    hold();
    Initiator::Started* inquiry = queued_inquiry(*waiting);
    ASSERT_NE(inquiry, nullptr);
    Initiator::Started* other_drive = queued_inquiry(*elsewhere);
    ASSERT_NE(other_drive, nullptr);

    EXPECT_EQ(resetting->task_management(function), kFunctionComplete);
    waiting->pump(5000, answered, inquiry);
    ASSERT_TRUE(inquiry->answered) << "ended while the queue is still held";
    EXPECT_EQ(inquiry->outcome.status, kTaskAborted);
    elsewhere->pump(100);
    EXPECT_FALSE(other_drive->answered) << "the other drive's command stays queued";
    release();
    elsewhere->pump(5000, answered, other_drive);
    EXPECT_EQ(other_drive->outcome.status, 0);

    for (Initiator* initiator : {waiting.get(), resetting.get()}) {
      const Outcome first = initiator->command(kTestUnitReady, Direction::kNone, 0);
      EXPECT_EQ(first.status, 2);
      EXPECT_EQ(first.sense_key, 0x06);
      EXPECT_EQ(first.ascq, 0x2903) << "bus device reset function occurred";
      const Outcome second = initiator->command(kTestUnitReady, Direction::kNone, 0);
      EXPECT_EQ(second.sense_key, 0x02) << "then the drive's own answer: no medium";
    }
    const Outcome untouched = elsewhere->command(kTestUnitReady, Direction::kNone, 0);
    EXPECT_EQ(untouched.sense_key, 0x02) << "no unit attention on the other drive";
  }
}

}  // namespace
}  // namespace corv::iscsi::testing
