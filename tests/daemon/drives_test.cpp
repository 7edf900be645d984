// Drive count, query, mount and pass-through against the real daemon.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "driver/core/scsi/inquiry_data.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "tests/daemon/daemon_fixture.h"

namespace ondrel::daemon_test {
namespace {

// Waits until the platform has set up every listed drive (its CD-ROM device
// got a letter), as the tray program sees it when it rebuilds its menu.
bool wait_until_enumerated(ControlClient& client) {
  // 1500 rounds 20 ms apart allow about 30 seconds before giving up.
  for (int i = 0; i < 1500; ++i) {
    bool all = true;
    for (uint32_t id : list_drives(client)) {
      std::optional<corv::DRIVE_INFO> info = query_drive(client, id);
      // A failed query or a letter of 0 counts as not ready yet. An empty drive list leaves all
      // true, so the wait returns at once.
      all = all && info && info->letter != 0;
    }
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(DaemonTest, DriveCountChangesAndIdentifiersStayUnique) {
  // A fresh state folder starts with exactly one drive, whose identifier is 1.
  ASSERT_EQ(list_drives(client()), std::vector<uint32_t>{1});
  // A count of 16 is refused, and the drive list stays as it was.
  EXPECT_EQ(set_count(client(), 16).status, corv::STATUS_INVALID_PARAMETER);
  EXPECT_EQ(list_drives(client()).size(), 1u);

  AnswerFrame three = set_count(client(), 3);
  ASSERT_EQ(three.status, corv::STATUS_SUCCESS);
  // The answer carries the new count as a single little-endian u32.
  ASSERT_EQ(three.output.size(), 4u);
  EXPECT_EQ(corv::load_le32(three.output.data()), 3u);
  const std::vector<uint32_t> ids = list_drives(client());
  ASSERT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));
  // The drives are allowed to finish setting up before the count shrinks, so the removal acts on
  // drives that fully exist.
  ASSERT_TRUE(wait_until_enumerated(client()));

  AnswerFrame one = set_count(client(), 1);
  ASSERT_EQ(one.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(corv::load_le32(one.output.data()), 1u);
  EXPECT_EQ(list_drives(client()), std::vector<uint32_t>{1}) << "the drives of slots 1 and 2 went";
  EXPECT_EQ(query_drive(client(), 2), std::nullopt);
  EXPECT_EQ(query_drive(client(), 3), std::nullopt);

  ASSERT_EQ(set_count(client(), 2).status, corv::STATUS_SUCCESS);
  // Identifiers are not reused: after 1, 2 and 3 have been handed out, the next new drive gets 4.
  EXPECT_EQ(list_drives(client()), (std::vector<uint32_t>{1, 4})) << "a new identifier, never 2 or 3 again";
  ASSERT_TRUE(wait_until_enumerated(client()));

  // The removed drives' saved values went with them: a restart brings back
  // exactly the drives that exist now (with new identifiers: those are not
  // saved).
  set_count(client(), 1);
  // restart stops the daemon with SIGTERM and starts it again on the same state folder, so only
  // saved values carry over.
  restart();
  EXPECT_EQ(list_drives(client()).size(), 1u);

}

TEST_F(DaemonTest, QueryOfEmptyAndMountedDrive) {
  const uint32_t id = first_drive_id();
  std::optional<corv::DRIVE_INFO> empty = query_drive(client(), id);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->drive_id, id);
  EXPECT_FALSE(empty->path.has_value());
  // The first drive holds the letter D even while it is empty.
  EXPECT_EQ(empty->letter, 'D');

  ASSERT_EQ(mount_path(client(), id, iso_path()).status, corv::STATUS_SUCCESS);
  std::optional<corv::DRIVE_INFO> mounted = query_drive(client(), id);
  ASSERT_TRUE(mounted.has_value());
  EXPECT_EQ(mounted->path, iso_path());
}

TEST_F(DaemonTest, FailedMountLeavesTheDriveEmpty) {
  const uint32_t id = first_drive_id();
  ASSERT_EQ(mount_path(client(), id, iso_path()).status, corv::STATUS_SUCCESS);
  // The failed mount does not keep the image mounted before it; the drive ends up empty.
  EXPECT_EQ(mount_path(client(), id, images().file("no-such.iso")).status, corv::STATUS_OPEN_FAILED);
  std::optional<corv::DRIVE_INFO> info = query_drive(client(), id);
  ASSERT_TRUE(info.has_value());
  EXPECT_FALSE(info->path.has_value());
  // And the drive reports no medium.
  PassThroughResult tur = pass_through(client(), {std::vector<uint8_t>(6, 0), 0, 0});
  ASSERT_EQ(tur.answer.status, corv::STATUS_SUCCESS);
  // SCSI status 2 is CHECK CONDITION; sense byte 12 is the additional sense code, where 0x3A means
  // the medium is not present.
  EXPECT_EQ(tur.record.scsi_status, 2);
  EXPECT_EQ(tur.sense[12], 0x3A);
}

TEST_F(DaemonTest, InquiryIsTheSameInBothWidthsAndTargetSixteenIsRefused) {
  const std::vector<uint8_t> expected(kInquiryData.begin(), kInquiryData.end());
  for (bool is32 : {false, true}) {
    SCOPED_TRACE(is32 ? "32-bit caller" : "64-bit caller");
    // 96 bytes are asked for; the daemon returns 36 and reports that count in
    // data_transfer_length.
    PassThroughCall pt{inquiry_cdb(96), 96};
    pt.caller_is_32bit = is32;
    PassThroughResult r = pass_through(client(), pt);
    ASSERT_EQ(r.answer.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(r.record.scsi_status, 0);
    EXPECT_EQ(r.record.data_transfer_length, 36u);
    EXPECT_EQ(r.data, expected);

    // The same call with TargetId 16 is refused outright, for both caller widths.
    pt.target_id = 16;
    EXPECT_EQ(pass_through(client(), pt).answer.status, corv::STATUS_INVALID_PARAMETER);
  }
}

TEST_F(DaemonTest, ReadOfAnXorrisoImageReturnsItsBytes) {
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  // The sector count is in 2048-byte blocks; at least 48 are needed so that 32 sectors from LBA 16
  // fit.
  const uint32_t sectors = uint32_t(iso_bytes().size() / 2048);
  ASSERT_GE(sectors, 48u);
  // Through the bus (data in the system buffer) and through the drive's own
  // device, by letter and by CD-ROM number (data in the direct segment).
  struct Case {
    const char* name;
    uint32_t target;
    bool direct;
  };
  const Case cases[] = {{"bus, buffered", 0, false}, {"letter D, direct", 4, true}, {"CdRom0, buffered", kTargetCdrom0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A READ(10) of 32 sectors from LBA 16 moves 32 × 2048 = 65536 bytes.
    PassThroughCall pt{read10_cdb(16, 32), 32 * 2048};
    pt.target = c.target;
    pt.direct = c.direct;
    PassThroughResult r = pass_through(client(), pt);
    ASSERT_EQ(r.answer.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(r.record.scsi_status, 0);
    EXPECT_EQ(r.data, iso_sectors(16, 32));
  }
  // The last sector reads; the one after it is out of range.
  PassThroughResult last = pass_through(client(), {read10_cdb(sectors - 1, 1), 2048});
  EXPECT_EQ(last.data, iso_sectors(sectors - 1, 1));
  // sectors - 1 is the last valid LBA, so LBA sectors lies one past the end of the image.
  PassThroughResult past = pass_through(client(), {read10_cdb(sectors, 1), 2048});
  EXPECT_EQ(past.record.scsi_status, 2);
  // The low four bits of sense byte 2 hold the sense key.
  EXPECT_EQ(past.sense[2] & 0x0F, 0x0B);
}

TEST_F(DaemonTest, SecondDaemonOnTheSameFoldersIsRefused) {
  DaemonProcess second(daemon().runtime_dir(), daemon().state_dir(), dir_.file("second.log"));
  // run_to_exit gives nullopt and kills the second daemon if it is still running after 60 seconds.
  std::optional<int> status = second.run_to_exit(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the second daemon kept running";
  EXPECT_NE(*status, 0);
  EXPECT_NE(second.log().find("not started"), std::string::npos) << second.log();
  EXPECT_EQ(list_drives(client()).size(), 1u) << "the first one still serves";
}

TEST_F(DaemonTest, OrderlyStopRemovesTheSockets) {
  // The fixture's connection is dropped before the stop, in the same order as TearDown and restart
  // use.
  client_.reset();
  // SIGINT also counts as an orderly stop, so the exit status must be 0.
  ASSERT_EQ(daemon().stop(SIGINT), 0) << daemon().log();
  // access failing means the socket path is gone; both sockets, ondrel and ondrel0, are checked.
  EXPECT_NE(::access(daemon().socket_path("ondrel").c_str(), F_OK), 0);
  EXPECT_NE(::access(daemon().socket_path("ondrel0").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace ondrel::daemon_test
