// What a logged-in initiator sees of the drive's state: a mount and an
// unmount during the session, data-out commands, and the drive going away.
#include "shared/records/endian.h"
#include "tests/iscsi/raw_connection.h"
#include "tests/iscsi/target_fixture.h"

namespace corv::iscsi::testing {
namespace {

const std::vector<uint8_t> kTestUnitReady = {0, 0, 0, 0, 0, 0};
// GET EVENT STATUS NOTIFICATION, polled, media class, 8 bytes.
const std::vector<uint8_t> kMediaEvents = {0x4A, 0x01, 0, 0, 0x10, 0, 0, 0, 8, 0};

// The event code of a media event answer (0 when none is pending).
int media_event(Initiator& initiator) {
  const Outcome answer = initiator.command(kMediaEvents, Direction::kIn, 8);
  if (answer.status != 0 || answer.data.size() < 5) return -1;
  return answer.data[4] & 0x0F;
}

TEST_F(TargetTest, MountAndUnmountDuringASessionAreSeen) {
  std::unique_ptr<Initiator> initiator = session();
  Outcome ready = initiator->command(kTestUnitReady, Direction::kNone, 0);
  EXPECT_EQ(ready.status, 2);
  EXPECT_EQ(ready.sense_key, 0x02);
  EXPECT_EQ(ready.ascq >> 8, 0x3A) << "medium not present";

  const std::string iso = corv::testing::make_iso9660_image(daemon_.dir(), "disc.iso", 1, 10000);
  ASSERT_FALSE(iso.empty());
  mount(iso);
  // The first command after the change reports it (unit attention), the
  // event poll reports new media, and the drive is ready.
  ready = initiator->command(kTestUnitReady, Direction::kNone, 0);
  EXPECT_EQ(ready.status, 2);
  EXPECT_EQ(ready.sense_key, 0x06);
  EXPECT_EQ(ready.ascq, 0x2800) << "not ready to ready change, medium may have changed";
  EXPECT_EQ(media_event(*initiator), 2) << "new media";
  EXPECT_EQ(initiator->command(kTestUnitReady, Direction::kNone, 0).status, 0);

  unmount();
  EXPECT_EQ(media_event(*initiator), 3) << "media removal";
  ready = initiator->command(kTestUnitReady, Direction::kNone, 0);
  EXPECT_EQ(ready.status, 2);
  EXPECT_EQ(ready.sense_key, 0x02);
  EXPECT_EQ(ready.ascq >> 8, 0x3A);
}

TEST_F(TargetTest, ModeSelectCarriesItsParameterListOut) {
  std::unique_ptr<Initiator> initiator = session();
  // MODE SELECT (10), PF: 8-byte header, then the error recovery page (01)
  // with a read retry count of 7.
  std::vector<uint8_t> list(8 + 12, 0);
  list[8] = 0x01;
  list[9] = 0x0A;
  list[11] = 7;
  const std::vector<uint8_t> select = {0x55, 0x10, 0, 0, 0, 0, 0, 0, uint8_t(list.size()), 0};
  const Outcome selected = initiator->command(select, Direction::kOut, uint32_t(list.size()), list);
  ASSERT_EQ(selected.status, 0) << "sense " << selected.sense_key << "/" << selected.ascq;

  // MODE SENSE (10) of page 01 shows the count.
  const Outcome sensed = initiator->command({0x5A, 0, 0x01, 0, 0, 0, 0, 0, 64, 0}, Direction::kIn, 64);
  ASSERT_EQ(sensed.status, 0);
  ASSERT_GE(sensed.data.size(), 8u + 12u);
  const std::size_t page = 8 + corv::load_be16(sensed.data.data() + 6);
  ASSERT_GE(sensed.data.size(), page + 4);
  EXPECT_EQ(sensed.data[page] & 0x3F, 0x01);
  EXPECT_EQ(sensed.data[page + 3], 7);
}

TEST_F(TargetTest, SessionsOfARemovedDriveEnd) {
  ASSERT_TRUE(daemon_.ctl({"count", "2"}));
  ASSERT_TRUE(eventually([&] {
    Initiator probe;
    return probe.login(daemon_.portal(), target_of(2));
  }));
  RawConnection raw(daemon_.port());
  ASSERT_EQ(raw.login(target_of(2)), 0);
  std::unique_ptr<Initiator> other = session(1);

  ASSERT_TRUE(daemon_.ctl({"count", "1"}));
  // The target announces the end, then closes; drive 1 is untouched.
  std::optional<Pdu> message = raw.receive(std::chrono::seconds(20));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->opcode(), opcode::kAsyncMessage);
  EXPECT_EQ(message->bhs[async_message::kEvent.offset], async_message::kDropsAllConnections);
  EXPECT_TRUE(raw.closed_by_target());
  EXPECT_EQ(other->command({0x12, 0, 0, 0, 36, 0}, Direction::kIn, 36).status, 0);
}

}  // namespace
}  // namespace corv::iscsi::testing
