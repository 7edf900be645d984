// PDUs no initiator should send, on a raw socket: each ends its own
// connection (or is rejected where the RFC says so) and nothing else: a
// session open beside it and the control socket keep working.
#include <functional>

#include "driver/iscsi/pdu/crc32c.h"
#include "tests/iscsi/raw_connection.h"
#include "tests/iscsi/target_fixture.h"

namespace corv::iscsi::testing {
namespace {

// The reserved target transfer tag makes this a ping from the initiator; the silent-ping test
// overwrites the tag to answer a ping from the target instead.
Pdu nop_out(uint32_t itt, uint32_t cmd_sn) {
  Pdu pdu = make_pdu(opcode::kNopOut | bhs::kImmediateBit, bhs::kFinalBit, itt);
  set_field(pdu.bhs.data(), bhs::kTargetTransferTag, kReservedTag);
  set_field(pdu.bhs.data(), bhs::kCmdSN, cmd_sn);
  return pdu;
}

Pdu scsi_read(uint32_t itt, uint32_t cmd_sn, uint32_t length) {
  Pdu pdu = make_pdu(opcode::kScsiCommand, bhs::kFinalBit | scsi_command::kRead, itt);
  set_field(pdu.bhs.data(), bhs::kCmdSN, cmd_sn);
  set_field(pdu.bhs.data(), scsi_command::kExpectedDataTransferLength, length);
  pdu.bhs[scsi_command::kCdb.offset] = 0x12;  // INQUIRY
  // Only the low byte of `length` goes into the allocation length, so the expected transfer length
  // matches only for lengths up to 255, such as 36.
  pdu.bhs[scsi_command::kCdb.offset + 4] = uint8_t(length);
  return pdu;
}

struct MalformedCase {
  const char* what;
  bool logged_in;  // logs in first (with a header digest when `digest`)
  bool digest;
  bool completes;  // false: the PDU never ends, so the target waits for the rest
  std::function<void(RawConnection&)> send;
};

// Each case gets a fresh connection; a case with `logged_in` set logs in before `send` runs.
const MalformedCase kCases[] = {
    {"a SCSI command before login", false, false, true,
     [](RawConnection& c) { c.send(scsi_read(1, 1, 36)); }},
    {"a login request whose text has no '='", false, false, true,
     [](RawConnection& c) {
       Pdu pdu = make_pdu(opcode::kLoginRequest | bhs::kImmediateBit, 0x83, 1);
       // The key name alone, followed by a NUL, so the text has no '=' to split on.
       c.send(pdu, {'I', 'n', 'i', 't', 0});
     }},
    {"a data segment longer than the target declared", true, false, true,
     [](RawConnection& c) {
       Pdu pdu = nop_out(2, 1);
       set_field(pdu.bhs.data(), bhs::kDataSegmentLength, 0x100000);
       // Only the header is sent, so the target has to end the connection on the declared length
       // alone, without waiting for the data.
       c.send_bytes(std::vector<uint8_t>(pdu.bhs.begin(), pdu.bhs.end()));
     }},
    {"a header digest that does not match", true, true, true,
     [](RawConnection& c) {
       Pdu pdu = nop_out(2, 1);
       std::vector<uint8_t> bytes(kBhsSize + kDigestSize);
       std::copy(pdu.bhs.begin(), pdu.bhs.end(), bytes.begin());
       // XOR with 1 flips the lowest bit, so the digest always differs from the true one.
       store_le32(bytes.data() + kBhsSize, crc32c(pdu.bhs.data(), kBhsSize) ^ 1);
       c.send_bytes(bytes);
     }},
    {"a data digest that does not match", true, false, true,
     [](RawConnection& c) {
       // Logged in with DataDigest=CRC32C (see below): a ping with 4 data
       // bytes whose digest is off by one bit.
       Pdu pdu = nop_out(2, 1);
       set_field(pdu.bhs.data(), bhs::kDataSegmentLength, 4);
       std::vector<uint8_t> bytes(kBhsSize + 4 + kDigestSize);
       std::copy(pdu.bhs.begin(), pdu.bhs.end(), bytes.begin());
       const uint8_t data[4] = {1, 2, 3, 4};
       std::copy(data, data + 4, bytes.begin() + kBhsSize);
       store_le32(bytes.data() + kBhsSize + 4, crc32c(data, 4) ^ 1);
       c.send_bytes(bytes);
     }},
    {"immediate data on a read", true, false, true,
     [](RawConnection& c) { c.send(scsi_read(2, 1, 36), std::vector<uint8_t>(16, 0xAB)); }},
    {"immediate data beyond the expected length", true, false, true,
     [](RawConnection& c) {
       Pdu pdu = make_pdu(opcode::kScsiCommand, bhs::kFinalBit | scsi_command::kWrite, 2);
       set_field(pdu.bhs.data(), bhs::kCmdSN, 1);
       set_field(pdu.bhs.data(), scsi_command::kExpectedDataTransferLength, 8);
       pdu.bhs[scsi_command::kCdb.offset] = 0x55;  // MODE SELECT (10)
       // 64 bytes of immediate data against an expected transfer length of 8.
       c.send(pdu, std::vector<uint8_t>(64, 0));
     }},
    {"a login request in full feature phase", true, false, true,
     [](RawConnection& c) { c.send(make_pdu(opcode::kLoginRequest | bhs::kImmediateBit, 0x83, 2)); }},
    {"a PDU cut off inside its header", true, false, false,
     [](RawConnection& c) {
       Pdu pdu = nop_out(2, 1);
       // Only 20 header bytes, so the target is left waiting for the rest of the header.
       c.send_bytes(std::vector<uint8_t>(pdu.bhs.begin(), pdu.bhs.begin() + 20));
     }},
};

TEST_F(TargetTest, EachMalformedPduEndsOnlyItsOwnConnection) {
  const std::string iso = corv::testing::make_iso9660_image(daemon_.dir(), "disc.iso", 1, 10000);
  ASSERT_FALSE(iso.empty());
  mount(iso);
  // Opened before any malformed connection and checked after each case: it must keep serving reads
  // throughout.
  std::unique_ptr<Initiator> bystander = session();
  ASSERT_EQ(bystander->command(read10_cdb(16, 1), Direction::kIn, 2048).status, 0);

  for (const MalformedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    RawConnection raw(daemon_.port());
    ASSERT_TRUE(raw.connected());
    if (c.logged_in) {
      std::vector<std::string> keys;
      if (c.digest) keys.push_back("HeaderDigest=CRC32C");
      if (std::string(c.what).find("data digest") != std::string::npos) keys.push_back("DataDigest=CRC32C");
      ASSERT_EQ(raw.login(target_of(1), keys), 0);
      // Set only after login, so the login exchange travels without a header digest and only later
      // PDUs sent through RawConnection carry one.
      raw.header_digest = c.digest;
    }
    c.send(raw);
    // A PDU whose rest never comes holds only its own connection (until
    // the target gives up on it); the others are ended at once.
    if (c.completes) {
      EXPECT_TRUE(raw.closed_by_target());
    }
    // A failure here would mean one malformed connection disturbed another session.
    EXPECT_EQ(bystander->command(read10_cdb(16, 1), Direction::kIn, 2048).status, 0);
    std::string list;
    // The control socket must also still answer after every case.
    EXPECT_TRUE(daemon_.ctl({"list"}, &list)) << list;
  }
}

TEST_F(TargetTest, UnknownOpcodesAndStrayDataAreRejectedAndTheConnectionGoesOn) {
  RawConnection raw(daemon_.port());
  ASSERT_EQ(raw.login(target_of(1)), 0);
  struct Case {
    const char* what;
    Pdu pdu;
    uint8_t reason;
  };
  // A Data-Out whose tags (initiator task tag 77, target transfer tag 5) belong to no task on this
  // connection.
  Pdu stray = make_pdu(opcode::kDataOut, bhs::kFinalBit, 77);
  set_field(stray.bhs.data(), bhs::kTargetTransferTag, 5);
  const Case cases[] = {
      {"opcode 0x1c", make_pdu(0x1C | bhs::kImmediateBit, bhs::kFinalBit, 9), reject::kCommandNotSupported},
      {"SNACK without error recovery", make_pdu(opcode::kSnackRequest, bhs::kFinalBit, 9),
       reject::kCommandNotSupported},
      {"Data-Out for no task", stray, reject::kInvalidPduField},
  };
  // Ping tags start at 101, so they never match the tags of the rejected PDUs (9 and 77).
  uint32_t itt = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(raw.send(c.pdu));
    std::optional<Pdu> answer = raw.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->opcode(), opcode::kReject);
    EXPECT_EQ(answer->bhs[reject::kReason.offset], c.reason);
    ASSERT_EQ(answer->data.size(), kBhsSize) << "the rejected header comes back";
    EXPECT_TRUE(std::equal(answer->data.begin(), answer->data.end(), c.pdu.bhs.begin()));
    // A ping is still answered.
    ASSERT_TRUE(raw.send(nop_out(++itt, raw.cmd_sn)));
    answer = raw.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->opcode(), opcode::kNopIn);
    EXPECT_EQ(answer->itt(), itt);
  }
}

TEST(TargetPing, AnIdleInitiatorIsPingedAndEndedWhenItStaysSilent) {
  // A short ping interval and timeout let the five-second loop below see at least two pings and
  // the silent connection end.
  TargetDaemon daemon({"--iscsi-ping", "1", "--iscsi-ping-timeout", "2"});
  ASSERT_TRUE(daemon.start()) << daemon.log();

  // One that answers its pings stays.
  RawConnection answering(daemon.port());
  ASSERT_EQ(answering.login(target_of(1)), 0);
  RawConnection silent(daemon.port());
  ASSERT_EQ(silent.login(target_of(1)), 0);

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int pings = 0;
  while (std::chrono::steady_clock::now() < until) {
    // Only the answering connection reads and replies; the silent one never reads, so its pings go
    // unanswered.
    std::optional<Pdu> ping = answering.receive(std::chrono::milliseconds(500));
    if (!ping) continue;
    ASSERT_EQ(ping->opcode(), opcode::kNopIn);
    ASSERT_EQ(ping->itt(), kReservedTag);
    // A ping from the target carries the reserved initiator task tag and a real target transfer
    // tag, which the reply must echo.
    ASSERT_NE(ping->ttt(), kReservedTag);
    ++pings;
    Pdu reply = nop_out(kReservedTag, answering.cmd_sn);
    set_field(reply.bhs.data(), bhs::kTargetTransferTag, ping->ttt());
    ASSERT_TRUE(answering.send(reply));
  }
  EXPECT_GE(pings, 2);
  EXPECT_TRUE(silent.closed_by_target(std::chrono::seconds(5)));
  ASSERT_TRUE(answering.send(nop_out(1, answering.cmd_sn)));
  std::optional<Pdu> answer = answering.receive();
  while (answer && answer->itt() == kReservedTag) answer = answering.receive();  // a ping on the way
  ASSERT_TRUE(answer) << daemon.log();
  EXPECT_EQ(answer->itt(), 1u);
  EXPECT_NE(daemon.log().find("unanswered"), std::string::npos) << daemon.log();
  EXPECT_EQ(daemon.stop(), 0) << daemon.log();
}

}  // namespace
}  // namespace corv::iscsi::testing
