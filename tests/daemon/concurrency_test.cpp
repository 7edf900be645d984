// Several clients at once: a handle going away while other clients' requests
// are queued, mounts racing reads, and drives added and removed under
// readers.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "shared/records/control_codes.h"
#include "shared/records/mount_request.h"
#include "tests/daemon/daemon_fixture.h"

namespace ondrel::daemon_test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kUserDataOffset = 16;  // sync and header come first in a Mode 1 sector

// True when every raw sector of `data` carries the user data of the image's
// sector at that position.
bool raw_sectors_match(const std::vector<uint8_t>& data, const std::vector<uint8_t>& image, uint32_t lba) {
  if (data.size() % kRawSector != 0) return false;
  for (std::size_t i = 0; i < data.size() / kRawSector; ++i) {
    if (std::memcmp(data.data() + i * kRawSector + kUserDataOffset, image.data() + (lba + i) * 2048, 2048) != 0) {
      return false;
    }
  }
  return true;
}

// A client that opens the drive and goes away cleans up its own handle: the
// requests other clients have queued for the drive at that moment (another
// program imaging it, an initiator reading it) complete as if it had never
// been there.
TEST_F(DaemonTest, RequestsQueuedByOtherClientsSurviveAHandleClosing) {
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  constexpr uint32_t kLba = 16, kCount = 16;
  // Readers in a closed loop keep the one request queue busy: while one read
  // executes, the others wait in the queue.
  constexpr int kReaders = 6;
  std::atomic<bool> stop{false};
  std::atomic<int> cancelled{0}, completed{0}, wrong{0};
  auto read_loop = [&] {
    auto c = daemon().connect();
    if (!c) return wrong++, void();
    while (!stop.load()) {
      AnswerFrame a;
      if (!c->call(pass_through_frame({read_cd_raw_cdb(kLba, kCount), kCount * kRawSector}), &a, 60s)) {
        wrong++;
        return;
      }
      if (a.status == corv::STATUS_CANCELLED && a.information == 0 && a.output.empty()) {
        cancelled++;
        continue;
      }
      const std::size_t header = corv::pass_through_size(false) + kSenseLength;
      const bool sound = a.status == corv::STATUS_SUCCESS && a.output.size() == header + kCount * kRawSector &&
                         corv::decode_pass_through(a.output.data(), false).scsi_status == 0 &&
                         raw_sectors_match({a.output.begin() + header, a.output.end()}, iso_bytes(), kLba);
      sound ? completed++ : wrong++;
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) readers.emplace_back(read_loop);

  for (int attempt = 0; attempt < 20; ++attempt) {
    auto holder = daemon().connect();
    ASSERT_NE(holder, nullptr);
    RequestFrame address;
    address.control_code = corv::IOCTL_SCSI_GET_ADDRESS;
    address.output_capacity = 8;
    address.target = kTargetCdrom0;
    ASSERT_EQ(call(*holder, address).status, corv::STATUS_SUCCESS);
    std::this_thread::sleep_for(20ms);
    holder.reset();
    std::this_thread::sleep_for(50ms);
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(cancelled.load(), 0) << "another client's handle closing cancelled reads of these";
  EXPECT_GT(completed.load(), 0);
  EXPECT_EQ(wrong.load(), 0) << "every read completes whole";
}

TEST_F(DaemonTest, MountsRacingReadsAndQueries) {
  const uint32_t id = first_drive_id();
  ASSERT_EQ(set_count(client(), 2).status, corv::STATUS_SUCCESS);
  std::atomic<bool> stop{false};
  std::atomic<int> good_reads{0}, failed{0};

  std::thread mounter([&] {
    auto c = daemon().connect();
    if (!c) return failed++, void();
    while (!stop.load()) {
      AnswerFrame a;
      RequestFrame f;
      f.control_code = corv::IOCTL_VDRIVE_MOUNT;
      f.input = corv::build_path_mount_request(id, iso_path());
      if (!c->call(f, &a, 30s) || a.status != corv::STATUS_SUCCESS) failed++;
      f.control_code = corv::IOCTL_VDRIVE_UNMOUNT;
      f.input = u32_bytes(id);
      if (!c->call(f, &a, 30s) || a.status != corv::STATUS_SUCCESS) failed++;
    }
  });
  auto reader = [&](uint32_t target) {
    auto c = daemon().connect();
    if (!c) return failed++, void();
    while (!stop.load()) {
      PassThroughCall pt{read10_cdb(16, 16), 16 * 2048};
      pt.target = target;
      pt.direct = target != 0;
      AnswerFrame a;
      if (!c->call(pass_through_frame(pt), &a, 30s) || a.status != corv::STATUS_SUCCESS) {
        failed++;
        continue;
      }
      const std::size_t header = corv::pass_through_size(false) + kSenseLength;
      const corv::SCSI_PASS_THROUGH record = corv::decode_pass_through(a.output.data(), false);
      if (record.scsi_status != 0) continue;  // no medium at that moment
      const std::vector<uint8_t> data = pt.direct ? a.direct : std::vector<uint8_t>(a.output.begin() + header, a.output.end());
      if (data == iso_sectors(16, 16)) {
        good_reads++;
      } else {
        failed++;
      }
    }
  };
  std::thread bus_reader(reader, 0u);
  std::thread drive_reader(reader, kTargetCdrom0);
  std::thread querier([&] {
    auto c = daemon().connect();
    if (!c) return failed++, void();
    while (!stop.load()) {
      RequestFrame f;
      f.control_code = corv::IOCTL_VDRIVE_QUERY;
      f.input = u32_bytes(id);
      f.output_capacity = 1040;
      AnswerFrame a;
      if (!c->call(f, &a, 30s) || a.status != corv::STATUS_SUCCESS) failed++;
    }
  });

  std::this_thread::sleep_for(2s);
  stop = true;
  for (std::thread* t : {&mounter, &bus_reader, &drive_reader, &querier}) t->join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(good_reads.load(), 0);
  EXPECT_EQ(list_drives(client()).size(), 2u) << "still serving";
}

// Drives come and go under readers: the drive count changes again and again
// while clients read through the bus (by TargetId) and through the drive
// devices themselves. A read answers with the image's bytes or with an
// error, never with other bytes, and the daemon keeps serving.
TEST_F(DaemonTest, DriveCountChangesWhileClientsRead) {
  constexpr uint32_t kSlots = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> good_reads{0}, refused{0}, failed{0}, changes{0};

  // Mounts the image in every present drive that holds none.
  auto mount_empty_drives = [&](ControlClient& c) {
    for (uint32_t id : list_drives(c)) {
      const auto info = query_drive(c, id);
      if (info && !info->path && mount_path(c, id, iso_path()).status != corv::STATUS_SUCCESS) failed++;
    }
  };
  ASSERT_EQ(set_count(client(), kSlots).status, corv::STATUS_SUCCESS);
  mount_empty_drives(client());

  auto reader = [&](uint32_t slot, bool through_drive_device) {
    auto c = daemon().connect();
    if (!c) return failed++, void();
    while (!stop.load()) {
      PassThroughCall pt{read10_cdb(16, 8), 8 * 2048};
      if (through_drive_device) {
        pt.target = kTargetCdrom0 + slot;
        pt.direct = true;
      } else {
        pt.target_id = uint8_t(slot);
      }
      AnswerFrame a;
      if (!c->call(pass_through_frame(pt), &a, 30s)) {
        failed++;  // no answer at all
        return;
      }
      const std::size_t header = corv::pass_through_size(false) + kSenseLength;
      if (a.status != corv::STATUS_SUCCESS || a.output.size() < header ||
          corv::decode_pass_through(a.output.data(), false).scsi_status != 0) {
        refused++;  // the drive is gone, not there yet, or has no medium yet
        continue;
      }
      const std::vector<uint8_t> data =
          pt.direct ? a.direct : std::vector<uint8_t>(a.output.begin() + header, a.output.end());
      data == iso_sectors(16, 8) ? good_reads++ : failed++;
    }
  };
  std::vector<std::thread> readers;
  for (uint32_t slot = 0; slot < kSlots; ++slot) readers.emplace_back(reader, slot, false);
  readers.emplace_back(reader, 1u, true);
  readers.emplace_back(reader, 3u, true);

  std::thread changer([&] {
    auto c = daemon().connect();
    if (!c) return failed++, void();
    const uint32_t counts[] = {2, 4, 1, 3, 4};
    for (int round = 0; !stop.load(); ++round) {
      if (set_count(*c, counts[round % 5]).status != corv::STATUS_SUCCESS) failed++;
      mount_empty_drives(*c);
      changes++;
    }
  });

  // At least eight changes of the drive set (slow sanitizer builds take longer).
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::this_thread::sleep_for(1s);
  while (changes.load() < 8 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  stop = true;
  changer.join();
  for (auto& t : readers) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(good_reads.load(), 0);
  EXPECT_GE(changes.load(), 8);
  ASSERT_EQ(set_count(client(), 2).status, corv::STATUS_SUCCESS);
  EXPECT_EQ(list_drives(client()).size(), 2u) << "still serving";
}

}  // namespace
}  // namespace ondrel::daemon_test
