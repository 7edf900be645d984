// Discovery, normal sessions and SCSI reads through the target, checked
// against the bytes of the mounted images.
#include <thread>

#include "shared/records/endian.h"
#include "tests/iscsi/raw_connection.h"
#include "tests/iscsi/target_fixture.h"
#include "tests/support/cue_fixture.h"
#include "tests/support/fixture_disc.h"

namespace corv::iscsi::testing {
namespace {

// User-data bytes per sector for READ (10). kRawSector is the full 2352-byte CD sector that READ
// CD returns.
constexpr uint32_t kSector = 2048;
constexpr uint32_t kRawSector = 2352;

TEST_F(TargetTest, DiscoveryListsEveryPresentDriveWithThePortal) {
  ASSERT_TRUE(daemon_.ctl({"count", "3"}));
  // ",1" is the portal group tag that follows the address in each listed entry.
  const std::string portal = daemon_.portal() + ",1";
  const std::vector<std::string> all = {target_of(1) + " " + portal, target_of(2) + " " + portal,
                                        target_of(3) + " " + portal};
  std::vector<std::string> seen;
  // Retries with a fresh discovery session each time until the listing matches, since new targets
  // may not be listed as soon as ctl returns.
  EXPECT_TRUE(eventually([&] {
    Initiator discovery;
    if (!discovery.login(daemon_.portal(), "")) return false;
    seen = discovery.discover().value_or(std::vector<std::string>{});
    return seen == all;
  })) << ::testing::PrintToString(seen);

  // A drive the count removes is no longer a target: not listed, no login.
  ASSERT_TRUE(daemon_.ctl({"count", "2"}));
  EXPECT_TRUE(eventually([&] {
    Initiator discovery;
    if (!discovery.login(daemon_.portal(), "")) return false;
    seen = discovery.discover().value_or(std::vector<std::string>{});
    return seen.size() == 2;
  })) << ::testing::PrintToString(seen);
  Initiator gone;
  EXPECT_FALSE(gone.login(daemon_.portal(), target_of(3)));

  // corvadelctl names each drive's target and the portal.
  std::string listed;
  ASSERT_TRUE(daemon_.ctl({"list", "--targets"}, &listed)) << listed;
  // One tab-separated line per drive: number, device name, media state, target name and portal.
  EXPECT_EQ(listed, "1\tD:\tNo Media\t" + target_of(1) + "\t" + daemon_.portal() + "\n" +
                        "2\tE:\tNo Media\t" + target_of(2) + "\t" + daemon_.portal() + "\n");
  Initiator unknown;
  EXPECT_FALSE(unknown.login(daemon_.portal(), "iqn.2026-12.org.example:something-else"));
}

TEST_F(TargetTest, ADaemonWhosePortIsTakenServesItsControlSocketsWithoutIscsi) {
  // A second daemon is told to listen on the portal the first one already holds.
  TargetDaemon second({"--iscsi", daemon_.portal()});
  ASSERT_TRUE(second.start(false)) << second.log();
  std::string listed;
  EXPECT_TRUE(second.ctl({"list", "--targets"}, &listed)) << listed;
  // "-" in the portal column shows that this daemon has no iSCSI listener, yet its control socket
  // still answers.
  EXPECT_EQ(listed, "1\tD:\tNo Media\t" + target_of(1) + "\t-\n");
  // The port clash is not an error exit: stop still returns 0.
  EXPECT_EQ(second.stop(), 0) << second.log();
}

TEST_F(TargetTest, ASendTargetsAnswerLongerThanTheInitiatorTakesComesInParts) {
  ASSERT_TRUE(daemon_.ctl({"count", "15"}));
  ASSERT_TRUE(eventually([&] {
    Initiator discovery;
    return discovery.login(daemon_.portal(), "") && discovery.discover().value_or(std::vector<std::string>{}).size() == 15;
  }));
  RawConnection raw(daemon_.port());
  // Declaring a 512-byte receive limit caps the data of each Text Response, so 15 name and address
  // pairs must span several PDUs.
  ASSERT_EQ(raw.login("", {"MaxRecvDataSegmentLength=512"}), 0);
  Pdu request = make_pdu(opcode::kTextRequest | bhs::kImmediateBit, bhs::kFinalBit, 7);
  // The reserved tag in the first request starts a new text exchange. Each follow-up instead
  // carries the TTT the target gave in the previous part.
  set_field(request.bhs.data(), bhs::kTargetTransferTag, kReservedTag);
  const std::string ask("SendTargets=All");
  std::vector<uint8_t> text(ask.begin(), ask.end());
  text.push_back(0);
  ASSERT_TRUE(raw.send(request, text));
  std::string answer;
  int parts = 0;
  for (;;) {
    std::optional<Pdu> part = raw.receive();
    ASSERT_TRUE(part);
    ASSERT_EQ(part->opcode(), opcode::kTextResponse);
    ASSERT_LE(part->data.size(), 512u);
    answer.append(part->data.begin(), part->data.end());
    ++parts;
    // A part without the F bit means more follows.
    if ((part->flags() & bhs::kFinalBit) != 0) break;
    // The initiator asks for the rest with the tag of the part.
    ASSERT_NE(part->ttt(), kReservedTag);
    Pdu next = make_pdu(opcode::kTextRequest | bhs::kImmediateBit, bhs::kFinalBit, 7);
    set_field(next.bhs.data(), bhs::kTargetTransferTag, part->ttt());
    ASSERT_TRUE(raw.send(next));
  }
  EXPECT_GE(parts, 2);
  std::string expected;
  for (uint32_t id = 1; id <= 15; ++id) {
    // The joined parts must rebuild the whole answer byte for byte, in drive order 1 to 15, with
    // no pair lost or repeated at a part boundary.
    expected += "TargetName=" + target_of(id) + std::string(1, '\0') + "TargetAddress=" + daemon_.portal() + ",1" +
                std::string(1, '\0');
  }
  EXPECT_EQ(answer, expected);
}

// Plain and with CRC32C header digests (libiscsi computes its own).
class IsoReads : public TargetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IsoReads, InquiryCapacityAndEverySectorOfAMountedIso) {
  const std::string iso = corv::testing::make_iso9660_image(daemon_.dir(), "disc.iso", 3, 300000);
  ASSERT_FALSE(iso.empty());
  const std::vector<uint8_t> bytes = corv::testing::read_file(iso);
  ASSERT_EQ(bytes.size() % kSector, 0u);
  const uint32_t sectors = uint32_t(bytes.size() / kSector);
  mount(iso);

  Initiator initiator;
  if (GetParam()) initiator.use_header_digest();
  ASSERT_TRUE(initiator.login(daemon_.portal(), target_of(1))) << initiator.error();

  const Outcome inquiry = initiator.command({0x12, 0, 0, 0, 36, 0}, Direction::kIn, 36);
  ASSERT_EQ(inquiry.status, 0);
  ASSERT_EQ(inquiry.data.size(), 36u);
  EXPECT_EQ(inquiry.data[0], 0x05) << "peripheral type: CD/DVD device";
  EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 16), "Quorvane");

  const Outcome capacity = initiator.command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Direction::kIn, 8);
  ASSERT_EQ(capacity.status, 0);
  ASSERT_EQ(capacity.data.size(), 8u);
  // READ CAPACITY (10) reports the last LBA rather than the sector count, then the block length.
  EXPECT_EQ(corv::load_be32(capacity.data.data()), sectors - 1);
  EXPECT_EQ(corv::load_be32(capacity.data.data() + 4), kSector);

  // Every sector, in reads of varying size: some fit one PDU, others cross
  // PDUs and bursts (64 KiB segments, 256 KiB bursts).
  const uint16_t sizes[] = {1, 7, 32, 200};
  uint32_t lba = 0;
  for (std::size_t i = 0; lba < sectors; ++i) {
    // Cycles through 1, 7, 32 and 200 sectors and clips the last read to what remains. 200 × 2048
    // = 409600 bytes is more than one 256 KiB burst.
    const uint16_t count = uint16_t(std::min<uint32_t>(sizes[i % 4], sectors - lba));
    const Outcome read = initiator.command(read10_cdb(lba, count), Direction::kIn, count * kSector);
    ASSERT_EQ(read.status, 0) << "LBA " << lba;
    ASSERT_EQ(read.data.size(), count * kSector);
    ASSERT_TRUE(std::equal(read.data.begin(), read.data.end(), bytes.begin() + std::ptrdiff_t(lba) * kSector))
        << "LBA " << lba << " count " << count;
    lba += count;
  }

  // Past the end: the drive's own sense travels back.
  const Outcome beyond = initiator.command(read10_cdb(sectors, 1), Direction::kIn, kSector);
  // Status 2 is CHECK CONDITION, and the sense key must be non-zero.
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.sense_key, 0);
}

INSTANTIATE_TEST_SUITE_P(Digests, IsoReads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "HeaderDigest" : "NoDigest"; });

TEST_F(TargetTest, ReadCdOfAMixedModeCueReturnsTheRawSectorsOfDataAndAudio) {
  const corv::testing::FixtureDisc disc = corv::testing::MixedModeDisc();
  const corv::testing::CueImage cue = corv::testing::BuildCue(disc, "disc.bin");
  ASSERT_TRUE(corv::testing::write_file(daemon_.dir().file("disc.bin"), cue.bin));
  ASSERT_TRUE(corv::testing::write_file(daemon_.dir().file("disc.cue"),
                                        std::vector<uint8_t>(cue.sheet.begin(), cue.sheet.end())));
  mount(daemon_.dir().file("disc.cue"));
  std::unique_ptr<Initiator> initiator = session();

  // The BIN holds every sector from LBA 0 to the lead-out, 2352 bytes each.
  const uint32_t sectors = uint32_t(cue.bin.size() / kRawSector);
  bool saw_audio = false;
  // The fixture disc must include an audio track; otherwise the loop would not show that audio
  // sectors come back raw.
  for (const corv::testing::PlacedTrack& track : disc.PlacedTracks()) saw_audio |= !track.is_data();
  ASSERT_TRUE(saw_audio);
  for (uint32_t lba = 0; lba < sectors; ++lba) {
    // One sector per READ CD, so a mismatch names its exact LBA.
    const Outcome read = initiator->command(read_cd_cdb(lba, 1), Direction::kIn, kRawSector);
    ASSERT_EQ(read.status, 0) << "LBA " << lba;
    ASSERT_EQ(read.data.size(), kRawSector);
    ASSERT_TRUE(std::equal(read.data.begin(), read.data.end(), cue.bin.begin() + std::ptrdiff_t(lba) * kRawSector))
        << "LBA " << lba;
  }
}

TEST_F(TargetTest, TwoSessionsReadTheSameDriveAtOnce) {
  const std::string iso = corv::testing::make_iso9660_image(daemon_.dir(), "disc.iso", 2, 200000);
  ASSERT_FALSE(iso.empty());
  const std::vector<uint8_t> bytes = corv::testing::read_file(iso);
  mount(iso);
  std::unique_ptr<Initiator> first = session();
  std::unique_ptr<Initiator> second = session();
  const uint32_t sectors = uint32_t(bytes.size() / kSector);
  auto reader = [&](Initiator& initiator, bool* ok) {
    *ok = true;
    // Reads in 16-sector steps and stops at the first failure. A tail of fewer than 16 sectors is
    // never read.
    for (uint32_t lba = 0; lba + 16 <= sectors && *ok; lba += 16) {
      const Outcome read = initiator.command(read10_cdb(lba, 16), Direction::kIn, 16 * kSector);
      *ok = read.status == 0 && read.data.size() == 16 * kSector &&
            std::equal(read.data.begin(), read.data.end(), bytes.begin() + std::ptrdiff_t(lba) * kSector);
    }
  };
  bool first_ok = false;
  bool second_ok = false;
  // Each thread writes only its own flag, and the flags are read only after both joins.
  std::thread a(reader, std::ref(*first), &first_ok);
  std::thread b(reader, std::ref(*second), &second_ok);
  a.join();
  b.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
}

TEST_F(TargetTest, ReportLunsAndOtherLunsAreAnsweredByTheTransport) {
  std::unique_ptr<Initiator> initiator = session();
  // The 64-byte allocation length is ample; the answer is an 8-byte header plus one 8-byte entry,
  // so 16 bytes.
  const Outcome luns = initiator->command({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, Direction::kIn, 64);
  ASSERT_EQ(luns.status, 0);
  ASSERT_EQ(luns.data.size(), 16u);
  EXPECT_EQ(corv::load_be32(luns.data.data()), 8u) << "one LUN";
  EXPECT_EQ(corv::load_be64(luns.data.data() + 8), 0u) << "LUN 0";

  const Outcome inquiry = initiator->command({0x12, 0, 0, 0, 36, 0}, Direction::kIn, 36, {}, 1);
  ASSERT_EQ(inquiry.status, 0);
  ASSERT_FALSE(inquiry.data.empty());
  // 0x7F is the standard INQUIRY first byte for no device at this LUN; the transport answers it
  // itself.
  EXPECT_EQ(inquiry.data[0], 0x7F) << "no unit at LUN 1";

  const Outcome ready = initiator->command({0, 0, 0, 0, 0, 0}, Direction::kNone, 0, {}, 1);
  EXPECT_EQ(ready.status, 2);
  EXPECT_EQ(ready.sense_key, 0x05);
  // Sense key 5 is ILLEGAL REQUEST.
  EXPECT_EQ(ready.ascq, 0x2500) << "logical unit not supported";
}

TEST_F(TargetTest, TaskManagementIsAnswered) {
  std::unique_ptr<Initiator> initiator = session();
  // Nothing outstanding: the resets and task-set aborts complete at once.
  EXPECT_EQ(initiator->task_management(2 /* ABORT TASK SET */), 0);
  EXPECT_EQ(initiator->task_management(5 /* LUN RESET */), 0);
  EXPECT_EQ(initiator->task_management(6 /* TARGET WARM RESET */), 0);
  // Response codes: 0 function complete, 1 task does not exist, 2 LUN does not exist, 5 function
  // not supported. Here the final argument selects LUN 3.
  EXPECT_EQ(initiator->task_management(5, 0xFFFFFFFF, 0, 3), 2) << "LUN 3 does not exist";
  EXPECT_EQ(initiator->task_management(7 /* TARGET COLD RESET */), 5) << "not supported";
  // Abort of a task tag never used, numbered after this request: unknown.
  EXPECT_EQ(initiator->task_management(1 /* ABORT TASK */, 0x12345, 0x7FFFFFF0), 1);
  // The session still works afterwards.
  EXPECT_EQ(initiator->command({0x12, 0, 0, 0, 36, 0}, Direction::kIn, 36).status, 0);
}

}  // namespace
}  // namespace corv::iscsi::testing
