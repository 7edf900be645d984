// The daemon under faults: killed while it saves drive records, fed frames
// that lie about their lengths, and pass-through records that point anywhere.
// Each time it must keep (or come back to) a sound state and go on serving.
#include <signal.h>

#include <atomic>
#include <random>
#include <thread>

#include "shared/control_client/control_frame.h"
#include "driver/platform/kernel.h"
#include "shared/hive/registry.h"
#include "shared/folders/state_directory.h"
#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/daemon/daemon_fixture.h"

namespace ondrel::daemon_test {
namespace {

using namespace std::chrono_literals;

// The drive record of slot 0 as the hive holds it now; nullopt when missing.
std::optional<corv::platform::StoredValue> saved_record(const std::string& state_dir) {
  std::unique_ptr<corv::platform::Registry> registry;
  if (corv::platform::Registry::create(corv::platform::registry_folder(state_dir), &registry) != corv::STATUS_SUCCESS) {
    return std::nullopt;
  }
  std::unique_ptr<corv::platform::RegistryKey> key;
  const std::string path = std::string(corv::platform::kServicesKeyPath) + "\\ondrel\\parameters";
  if (registry->open_key(path, &key) != corv::STATUS_SUCCESS) return std::nullopt;
  corv::platform::StoredValue value;
  if (key->read_value("0", &value) != corv::STATUS_SUCCESS) return std::nullopt;
  return value;
}

// Size of a path-form drive record: u32 form, then signature, path and NUL
// brought up to whole 8-byte blocks.
std::size_t path_record_size(const std::string& path) { return 4 + (path.size() + 5 + 7) / 8 * 8; }

TEST_F(DaemonTest, KilledWhileSavingRecordsRestartsWithOldOrNewRecord) {
  // Two images with paths of different lengths, so every complete record has
  // a size of its own.
  const std::string other = images().file("second-image-with-a-longer-name.iso");
  ASSERT_TRUE(corv::testing::write_file(other, iso_bytes()));
  std::mt19937 random(20240611);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const uint32_t id = first_drive_id();
    std::atomic<int> saves{0};
    std::thread churn([&, id] {
      auto c = daemon().connect();
      if (!c) return;
      for (int i = 0;; ++i) {
        RequestFrame f;
        f.control_code = corv::IOCTL_VDRIVE_MOUNT;
        f.input = corv::build_path_mount_request(id, i % 3 == 0 ? iso_path() : other);
        if (i % 3 == 2) {
          f.control_code = corv::IOCTL_VDRIVE_UNMOUNT;
          f.input = u32_bytes(id);
        }
        AnswerFrame a;
        if (!c->call(f, &a, 10s)) return;  // the daemon is gone
        saves++;
      }
    });
    while (saves.load() < 5) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 150)(random)));
    client_.reset();
    const bool alive = daemon().alive();
    daemon().kill_now();
    churn.join();
    ASSERT_TRUE(alive) << "the daemon died before the kill\n" << daemon().log();

    std::optional<corv::platform::StoredValue> record = saved_record(daemon().state_dir());
    ASSERT_TRUE(record.has_value()) << "the record of slot 0 is there";
    EXPECT_EQ(record->type, corv::platform::REG_BINARY);
    const std::size_t size = record->data.size();
    EXPECT_TRUE(size == 4 || size == path_record_size(iso_path()) || size == path_record_size(other))
        << "a torn record of " << size << " bytes";

    ASSERT_TRUE(daemon().start()) << daemon().log();
    client_ = daemon().connect();
    ASSERT_NE(client_, nullptr);
    ASSERT_EQ(list_drives(client()).size(), 1u);
    std::optional<corv::DRIVE_INFO> info = query_drive(client(), first_drive_id());
    ASSERT_TRUE(info.has_value());
    if (size == 4) {
      EXPECT_FALSE(info->path.has_value());
    } else {
      EXPECT_EQ(info->path, size == path_record_size(iso_path()) ? iso_path() : other);
    }
  }
}

// A raw request frame: the header fields as given, then `body` bytes.
std::vector<uint8_t> raw_frame(uint32_t frame_length, uint32_t input_length, uint32_t output_capacity,
                               uint32_t direct_length, std::size_t body) {
  std::vector<uint8_t> f(corv::host::request_frame::kHeaderSize + body, 0);
  corv::store_le32(f.data() + 0, frame_length);
  corv::store_le32(f.data() + 4, corv::IOCTL_VDRIVE_LIST);
  corv::store_le32(f.data() + 16, input_length);
  corv::store_le32(f.data() + 20, output_capacity);
  corv::store_le32(f.data() + 24, direct_length);
  return f;
}

TEST_F(DaemonTest, LyingAndOversizedFramesAreRefusedAndOthersStillServed) {
  auto bystander = daemon().connect();  // stays connected through everything
  ASSERT_NE(bystander, nullptr);
  ASSERT_EQ(list_drives(*bystander).size(), 1u);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"frame length below the header", raw_frame(8, 0, 72, 0, 0)},
      {"input length beyond the frame", raw_frame(24 + 4, 100, 72, 0, 4)},
      {"frame longer than its parts", raw_frame(24 + 10, 0, 72, 0, 10)},
      {"direct length beyond the frame", raw_frame(24, 0, 72, 0x7FFFFFFF, 0)},
      {"frame of 4 GiB", raw_frame(0xFFFFFFFF, 0, 72, 0, 0)},
      {"frame just over 16 MiB", raw_frame((16u << 20) + 1, 0, 72, 0, 0)},
      {"output capacity of 4 GiB", raw_frame(24, 0, 0xFFFFFFFF, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bad = daemon().connect();
    ASSERT_NE(bad, nullptr);
    ASSERT_TRUE(bad->send_bytes(c.bytes));
    AnswerFrame answer;
    if (bad->receive(&answer, 30s)) {
      EXPECT_EQ(answer.status, corv::STATUS_INVALID_PARAMETER);
    }
    EXPECT_TRUE(bad->closed_by_peer(30s));
    EXPECT_EQ(list_drives(*bystander).size(), 1u);
  }

  // A frame cut short by a client that goes away.
  {
    auto gone = daemon().connect();
    ASSERT_NE(gone, nullptr);
    std::vector<uint8_t> half = raw_frame(24 + 100, 100, 72, 0, 10);
    ASSERT_TRUE(gone->send_bytes(half));
  }
  EXPECT_EQ(list_drives(*bystander).size(), 1u);
  auto newcomer = daemon().connect();
  ASSERT_NE(newcomer, nullptr);
  EXPECT_EQ(list_drives(*newcomer).size(), 1u);
}

TEST_F(DaemonTest, PassThroughRecordsPointingAnywhereGetAnErrorAnswer) {
  ASSERT_EQ(mount_path(client(), first_drive_id(), iso_path()).status, corv::STATUS_SUCCESS);
  // Direct form: the record's pointer is any value and its transfer length
  // exceeds the data the frame carries.
  for (uint64_t pointer : {0ull, 0xFFFFFFFFFFFFFFFFull, 0x1000ull}) {
    for (uint32_t target : {0u, kTargetCdrom0}) {
      SCOPED_TRACE(pointer);
      PassThroughCall pt{read10_cdb(0, 32), 32 * 2048};
      pt.direct = true;
      pt.pointer_value = pointer;
      pt.target = target;
      RequestFrame f = pass_through_frame(pt);
      f.direct.resize(100);  // far less than the 64 KiB the record announces
      AnswerFrame a = call(client(), f);
      EXPECT_EQ(a.status, corv::STATUS_INVALID_PARAMETER);
    }
  }
  // Buffered form: a data offset far outside the caller's buffer.
  RequestFrame far = pass_through_frame({read10_cdb(0, 1), 2048});
  corv::store_le64(far.input.data() + corv::pass_through::kDataBuffer64.offset, 0x7FFFFFFFFFFFull);
  EXPECT_EQ(call(client(), far).status, corv::STATUS_INVALID_PARAMETER);

  // The same connection goes on working, and so does the drive.
  PassThroughResult read = pass_through(client(), {read10_cdb(16, 2), 2 * 2048});
  ASSERT_EQ(read.answer.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(read.data, iso_sectors(16, 2));
}

}  // namespace
}  // namespace ondrel::daemon_test
