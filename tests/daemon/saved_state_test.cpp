// The saved drives under trouble: a save that fails is reported and mended by
// the next one, images that cannot be reopened at start keep their records,
// FIFOs never block, and image paths are bytes whatever their encoding.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "shared/records/control_codes.h"
#include "tests/daemon/daemon_fixture.h"
#include "tests/daemon/read_only_folder.h"

namespace ondrel::daemon_test {
namespace {

using namespace std::chrono_literals;

// The folder of the parameters key in the state folder (where "v.0" lives).
std::string parameters_folder(const std::string& state_dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(state_dir)) {
    if (entry.path().filename() == "v.0") return entry.path().parent_path().string();
  }
  return {};
}

// The folder of the mount manager's kept letters (where "v.\DosDevices\X:" live).
std::string kept_letters_folder(const std::string& state_dir) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(state_dir)) {
    if (entry.path().filename().string().rfind("v.\\DosDevices\\", 0) == 0) {
      return entry.path().parent_path().string();
    }
  }
  return {};
}

std::vector<uint8_t> read_sectors(ControlClient& client, uint32_t lba, uint16_t count) {
  PassThroughResult r = pass_through(client, {read10_cdb(lba, count), 2048u * count});
  EXPECT_EQ(r.answer.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(r.record.scsi_status, 0);
  return r.data;
}

std::optional<std::string> drive_path(ControlClient& client, uint32_t drive_id) {
  std::optional<corv::DRIVE_INFO> info = query_drive(client, drive_id);
  EXPECT_TRUE(info.has_value());
  return info ? info->path : std::nullopt;
}

TEST_F(DaemonTest, FailedSaveIsReportedAndTheNextSaveWritesEveryDrive) {
  const std::string other = images().file("other.iso");
  ASSERT_TRUE(corv::testing::write_file(other, iso_bytes()));
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  const std::string folder = parameters_folder(daemon().state_dir());
  ASSERT_FALSE(folder.empty());

  // A folder where the value file of slot 1 goes: no write can replace it.
  const std::string blocked = folder + "/v.1";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
  // The second drive is made, and its empty record cannot be saved.
  EXPECT_EQ(set_count(client(), 2).status, corv::STATUS_UNEXPECTED_IO_ERROR);
  std::vector<uint32_t> ids = list_drives(client());
  ASSERT_EQ(ids.size(), 2u) << "the change stays in effect";
  EXPECT_EQ(mount_path(client(), ids[1], other).status, corv::STATUS_UNEXPECTED_IO_ERROR);
  EXPECT_EQ(drive_path(client(), ids[1]), other) << "the change stays in effect";
  EXPECT_NE(daemon().log().find("could not save the value \"1\" of drive slot 1 to " + blocked + ": Is a directory"),
            std::string::npos)
      << daemon().log();

  // Once the folder is writable again, the next save (of the other drive)
  // writes slot 1's record too.
  ASSERT_EQ(::rmdir(blocked.c_str()), 0);
  ASSERT_EQ(unmount(client(), ids[0]).status, corv::STATUS_SUCCESS);
  restart();
  ids = list_drives(client());
  ASSERT_EQ(ids.size(), 2u) << "slot 1 has its record again";
  EXPECT_EQ(drive_path(client(), ids[0]), std::nullopt);
  EXPECT_EQ(drive_path(client(), ids[1]), other);
}

// Removing a drive deletes its saved values; when the deletion fails the
// request says so, the drive is gone anyway, and the next save that succeeds
// deletes them, so that the drive does not come back at the next start.
TEST_F(DaemonTest, DriveCountDecreaseWhoseValuesCannotBeDeletedIsReportedAndMended) {
  ASSERT_EQ(set_count(client(), 3).status, corv::STATUS_SUCCESS);
  const std::string folder = parameters_folder(daemon().state_dir());
  ASSERT_FALSE(folder.empty());
  {
    ReadOnlyFolder read_only(folder);
    if (!read_only.ok()) GTEST_SKIP() << "cannot make " << folder << " read-only here";
    EXPECT_EQ(set_count(client(), 1).status, corv::STATUS_UNEXPECTED_IO_ERROR);
    EXPECT_EQ(list_drives(client()).size(), 1u) << "the change stays in effect";
    for (const char* value : {"\"1\" of drive slot 1", "\"2\" of drive slot 2"}) {
      EXPECT_NE(daemon().log().find(std::string("could not delete the value ") + value + " from " + folder + "/v."),
                std::string::npos)
          << daemon().log();
    }
  }
  // Writable again: a mount's save deletes the stale records too.
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  restart();
  EXPECT_EQ(list_drives(client()).size(), 1u);
  EXPECT_EQ(drive_path(client(), first_drive_id()), iso_path());
}

TEST_F(DaemonTest, LetterChangeWhoseLetterCannotBeSavedIsReportedAndStaysInEffect) {
  const uint32_t id = first_drive_id();
  std::optional<corv::DRIVE_INFO> before = query_drive(client(), id);
  ASSERT_TRUE(before.has_value());
  ASSERT_EQ(before->letter, 'D');
  const std::string folder = kept_letters_folder(daemon().state_dir());
  ASSERT_FALSE(folder.empty());
  ReadOnlyFolder read_only(folder);
  if (!read_only.ok()) GTEST_SKIP() << "cannot make " << folder << " read-only here";
  EXPECT_EQ(set_letter(client(), id, 'K').status, corv::STATUS_UNEXPECTED_IO_ERROR);
  std::optional<corv::DRIVE_INFO> after = query_drive(client(), id);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->letter, 'K') << "the change stays in effect";
  for (char letter : {'D', 'K'}) {
    EXPECT_NE(daemon().log().find(std::string("could not save the letter ") + letter + ": of drive slot 0 to " +
                                  folder),
              std::string::npos)
        << daemon().log();
  }
  // K was never kept, so removing it has nothing to save.
  EXPECT_EQ(set_letter(client(), id, 0).status, corv::STATUS_SUCCESS);
  after = query_drive(client(), id);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->letter, 0);

  // Writable again: the next letter saved also forgets D, which is still kept
  // for the drive, so that the next start gives it L alone.
  read_only.release();
  EXPECT_EQ(set_letter(client(), id, 'L').status, corv::STATUS_SUCCESS);
  restart();
  after = query_drive(client(), first_drive_id());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->letter, 'L');
}

// SEND KEY whose region state cannot be saved: the initiator sees a write
// error, the new state is in effect, and the next save that succeeds stores it.
TEST_F(DaemonTest, RegionChangeWhoseSaveFailsEndsInAWriteErrorAndIsSavedLater) {
  const std::string folder = parameters_folder(daemon().state_dir());
  ASSERT_FALSE(folder.empty());
  std::vector<uint8_t> send_key(12, 0);
  send_key[0] = 0xA3;
  send_key[9] = 8;   // parameter list length
  send_key[10] = 6;  // key format: RPC structure
  std::vector<uint8_t> report_key(12, 0);
  report_key[0] = 0xA4;
  report_key[9] = 8;   // allocation length
  report_key[10] = 8;  // key format: RPC state
  {
    ReadOnlyFolder read_only(folder);
    if (!read_only.ok()) GTEST_SKIP() << "cannot make " << folder << " read-only here";
    PassThroughResult r = pass_through(client(), PassThroughCall{send_key, 8, 0, {0, 6, 0, 0, 0xFE, 0, 0, 0}});
    ASSERT_EQ(r.answer.status, corv::STATUS_SUCCESS);
    EXPECT_EQ(r.record.scsi_status, 2) << "CHECK CONDITION";
    ASSERT_GE(r.sense.size(), 14u);
    EXPECT_EQ(r.sense[2] & 0x0F, 0x03) << "MEDIUM ERROR";
    EXPECT_EQ(r.sense[12], 0x0C) << "WRITE ERROR";
    EXPECT_EQ(r.sense[13], 0x00);
    EXPECT_NE(daemon().log().find("could not save the value \"0_Properties\" of drive slot 0 to " + folder),
              std::string::npos)
        << daemon().log();
    r = pass_through(client(), PassThroughCall{report_key, 8});
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0, 6, 0, 0, 0x65, 0xFE, 1, 0})) << "the change stays in effect";
  }
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  restart();
  PassThroughResult r = pass_through(client(), PassThroughCall{report_key, 8});
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0, 6, 0, 0, 0x65, 0xFE, 1, 0}));
}

TEST_F(DaemonTest, Latin1ImagePathMountsReadsAndComesBackByteForByte) {
  const std::string path = images().file("d\xE9j\xE0-vu \xC9t\xE9.iso");  // Latin-1, not UTF-8
  ASSERT_TRUE(corv::testing::write_file(path, iso_bytes()));
  ASSERT_EQ(mount_path(client(), first_drive_id(), path).status, corv::STATUS_SUCCESS);
  EXPECT_EQ(drive_path(client(), first_drive_id()), path);
  EXPECT_EQ(read_sectors(client(), 16, 2), iso_sectors(16, 2));
  restart();
  EXPECT_EQ(drive_path(client(), first_drive_id()), path);
  EXPECT_EQ(read_sectors(client(), 16, 2), iso_sectors(16, 2));
  // A valid UTF-8 name is stored as it stands.
  const std::string utf8 = images().file("d\xC3\xA9j\xC3\xA0.iso");
  ASSERT_TRUE(corv::testing::write_file(utf8, iso_bytes()));
  ASSERT_EQ(mount_path(client(), first_drive_id(), utf8).status, corv::STATUS_SUCCESS);
  restart();
  EXPECT_EQ(drive_path(client(), first_drive_id()), utf8);
}

TEST_F(DaemonTest, FifoIsRefusedAtMountAndDoesNotBlockTheRestore) {
  const std::string fifo = images().file("pipe.iso");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(mount_path(client(), first_drive_id(), fifo).status, corv::STATUS_OPEN_FAILED);
  ASSERT_EQ(::unlink(fifo.c_str()), 0);

  // A saved drive whose image became a FIFO: the daemon starts, the drive is
  // empty, and the record stays for when the file is back.
  ASSERT_TRUE(corv::testing::write_file(fifo, iso_bytes()));
  ASSERT_EQ(mount_path(client(), first_drive_id(), fifo).status, corv::STATUS_SUCCESS);
  client_.reset();
  ASSERT_EQ(daemon().stop(SIGTERM), 0);
  ASSERT_EQ(::unlink(fifo.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(daemon().start()) << daemon().log();
  client_ = daemon().connect();
  ASSERT_NE(client_, nullptr);
  EXPECT_EQ(drive_path(client(), first_drive_id()), std::nullopt);
  EXPECT_NE(daemon().log().find(fifo + " could not be reopened: not a regular file or block device"),
            std::string::npos)
      << daemon().log();

  ASSERT_EQ(::unlink(fifo.c_str()), 0);
  ASSERT_TRUE(corv::testing::write_file(fifo, iso_bytes()));
  restart();
  EXPECT_EQ(drive_path(client(), first_drive_id()), fifo);
}

// The daemon as an ordinary user: an image it cannot read at one start (mode
// 000) comes back at the next start once it is readable again.
TEST(DaemonAsUser, UnreadableImageKeepsItsRecordUntilItIsReadable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the daemon as another user (nobody)";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  corv::testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string run = dir.file("run"), state = dir.file("state");
  for (const std::string& folder : {run, state}) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNogroup), 0);
  }
  const std::string image = corv::testing::make_iso9660_image(dir, "disc.iso");
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(::chmod(image.c_str(), 0644), 0);

  DaemonProcess daemon(run, state, dir.file("ondrel.log"));
  daemon.run_as(kNobody, kNogroup);
  auto restart = [&] {
    if (daemon.running()) {
      ASSERT_EQ(daemon.stop(SIGTERM), 0) << daemon.log();
    }
    ASSERT_TRUE(daemon.start()) << daemon.log();
  };
  auto path_now = [&]() -> std::optional<std::string> {
    auto client = daemon.connect();
    if (!client) return "no connection";
    std::vector<uint32_t> ids = list_drives(*client);
    if (ids.empty()) return "no drive";
    return drive_path(*client, ids.front());
  };
  restart();
  {
    auto client = daemon.connect();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(mount_path(*client, list_drives(*client).front(), image).status, corv::STATUS_SUCCESS);
  }
  ASSERT_EQ(::chmod(image.c_str(), 0), 0);
  restart();
  EXPECT_EQ(path_now(), std::nullopt);
  EXPECT_NE(daemon.log().find(image + " could not be reopened: Permission denied"), std::string::npos)
      << daemon.log();
  ASSERT_EQ(::chmod(image.c_str(), 0644), 0);
  restart();
  EXPECT_EQ(path_now(), image);
  EXPECT_EQ(daemon.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace ondrel::daemon_test
