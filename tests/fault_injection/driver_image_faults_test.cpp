// The driver's image sources over a failing file layer: a read the file layer
// fails ends in the defined error (a check condition with nothing returned,
// or an open that fails), never in other bytes; short transfers are
// continued, not taken as errors; and once the file reads again, so does the
// drive (no failure is cached).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/scsi/drive_context.h"
#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/scsi_request.h"
#include "driver/image/file/kernel_file.h"
#include "driver/image/image_source.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/fault_injection/fault_images.h"
#include "tests/fault_injection/failing_file_layer.h"
#include "tests/support/disc_fixtures.h"

namespace corv::testing {
namespace {

// Each case seeks to byte 1000 and asks kfile_read for 40000 bytes in one call. Cases that only
// shorten transfers must deliver all 40000 bytes, equal to file bytes 1000 to 40999, and leave the
// position at 41000. Failing cases must return 0 and leave the position at 1000, even when 3000
// bytes came through before the error.
TEST(KernelFileFaults, ReadsAreWholeOrNothing) {
  TempDir dir;
  const std::string path = dir.file("data.bin");
  const std::vector<uint8_t> bytes = pattern_bytes(64 * 1024, 3);
  ASSERT_TRUE(write_file(path, bytes));
  struct Case {
    const char* name;
    FaultPlan plan;
    // True when the plan only shortens transfers, so the read must complete.
    bool whole;
  };
  const Case cases[] = {
      {"short transfers of 1 byte", {path, -1, EIO, -1, ENOSPC, 1}, true},
      {"short transfers of 4093 bytes", {path, -1, EIO, -1, ENOSPC, 4093}, true},
      {"EIO at once", {path, 0, EIO}, false},
      {"EIO after 3000 bytes", {path, 3000, EIO}, false},
      {"EIO after 3000 bytes in short transfers", {path, 3000, EIO, -1, ENOSPC, 700}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ondrel::KernelFile* file = ondrel::kfile_open(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ondrel::kfile_seek(file, 1000, ondrel::kSeekSet), 0);
    std::vector<uint8_t> out(40000, 0xEE);
    std::size_t got = 0;
    {
      // The layer is destroyed at the end of this block, so the checks, kfile_tell and kfile_close
      // below run with no layer installed.
      FailingFileLayer layer(c.plan);
      got = ondrel::kfile_read(out.data(), 1, out.size(), file);
      // Either counter may show the plan applied. "EIO after 3000 bytes" without a chunk limit is
      // cut to 3000 bytes without counting a short transfer, and its next call counts a failure.
      EXPECT_GT(layer.failures() + layer.short_transfers(), 0) << "the plan never applied";
    }
    if (c.whole) {
      EXPECT_EQ(got, out.size());
      EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 1000));
      EXPECT_EQ(ondrel::kfile_tell(file), 41000);
    } else {
      EXPECT_EQ(got, 0u);
      EXPECT_EQ(ondrel::kfile_tell(file), 1000) << "a failed read does not move the position";
    }
    ondrel::kfile_close(file);
  }
}

// A drive with one of the driver's image kinds mounted, read with READ (10).
struct DriveRead {
  uint8_t srb_status = 0;
  // The request's data_transfer_length after execution: the count the failure checks require to be
  // 0.
  uint32_t transferred = 0;
  std::vector<uint8_t> data;
};

// Builds a READ (10) command: opcode 0x28, the LBA big-endian in bytes 2 to 5 and the sector count
// big-endian in bytes 7 and 8. The data buffer is count × 2048 bytes filled with 0xEE (16 sectors:
// 32768), and the sense buffer is 18 bytes. execute_srb's return value is ignored; the result is
// taken from the request's fields.
DriveRead read10(ondrel::DriveContext& drive, uint32_t lba, uint16_t count) {
  ondrel::ScsiRequestBlock srb;
  srb.cdb_length = 10;
  srb.cdb[0] = 0x28;
  store_be32(srb.cdb + 2, lba);
  store_be16(srb.cdb + 7, count);
  std::vector<uint8_t> data(std::size_t(count) * 2048, 0xEE);
  std::vector<uint8_t> sense(18, 0);
  srb.data_transfer_length = uint32_t(data.size());
  srb.data_buffer = data.data();
  srb.sense_info_buffer_length = uint8_t(sense.size());
  srb.sense_info_buffer = sense.data();
  (void)ondrel::execute_srb(drive, srb);
  return {srb.srb_status, srb.data_transfer_length, data};
}

// kTrackTable stores the same plain bytes as kPlain but mounts them through a table-form request
// instead of image_source_create.
enum class Kind { kPlain, kRaw, kTrackTable, kUif, kUifPassword };

struct KindCase {
  Kind kind;
  const char* name;
};

class DriveOverFailingFile : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    // 64 sectors of 2048 bytes. Every kind stores these same bytes, so sectors() gives the
    // expected answer for each kind.
    image_ = plain_image_bytes(64);
    switch (GetParam().kind) {
      case Kind::kPlain:
        path_ = dir_.file("disc.iso");
        ASSERT_TRUE(write_file(path_, image_));
        break;
      case Kind::kRaw:
        path_ = dir_.file("disc.bin");
        ASSERT_TRUE(write_file(path_, make_raw_image(image_, RawLayout::kMode1_2352)));
        break;
      case Kind::kTrackTable:
        path_ = dir_.file("table.bin");
        ASSERT_TRUE(write_file(path_, image_));
        break;
      case Kind::kUif:
      case Kind::kUifPassword:
        path_ = dir_.file("disc.uif");
        // An empty password writes an unprotected file. kUifPassword writes with "secret", which
        // mount() also sets on the source.
        ASSERT_TRUE(write_uif_file(path_, image_, GetParam().kind == Kind::kUifPassword ? "secret" : ""));
        break;
    }
  }

  // Mounts as the mount request does; false when the source did not open.
  bool mount() {
    ondrel::ImageSource* source = nullptr;
    if (GetParam().kind == Kind::kTrackTable) {
      // The request describes one data track of image_.size() / 2048 = 64 sectors at the start of
      // path_. The table source is never opened here.
      const std::vector<uint8_t> request = single_data_track_request(path_, uint32_t(image_.size() / 2048));
      MountRequestView view;
      if (parse_mount_request(request.data(), request.size(), &view) != STATUS_SUCCESS) return false;
      source = ondrel::image_source_create_from_table(view.table);
      if (source == nullptr) return false;
    } else {
      source = ondrel::image_source_create(path_.c_str());
      if (source == nullptr) return false;
      // Set before open, the call that reads the protected file.
      if (GetParam().kind == Kind::kUifPassword) source->set_uif_password("secret");
      if (source->open(path_.c_str()) != 0) {
        // A source that failed to open is released here and is never handed to the drive.
        source->release();
        return false;
      }
    }
    ondrel::set_drive_image(drive_, source);
    ondrel::update_media_profile(drive_);
    return true;
  }

  void TearDown() override {
    // Detaches the image before the fixture's members, the temporary directory among them, are
    // destroyed.
    ondrel::set_drive_image(drive_, nullptr);
  }

  std::vector<uint8_t> sectors(uint32_t lba, uint32_t count) const {
    // The expected bytes for a read; sectors(20, 16) is image_ bytes 40960 to 73727.
    return {image_.begin() + lba * 2048, image_.begin() + (lba + count) * 2048};
  }

  TempDir dir_;
  std::string path_;
  std::vector<uint8_t> image_;
  ondrel::DriveContext drive_;
};

TEST_P(DriveOverFailingFile, AFailedReadIsAnErrorAndTheNextGoodReadIsRight) {
  ASSERT_TRUE(mount());
  // Each layer starts its byte count at zero when it is built, after the mount, so every limit is
  // measured from the start of this read. A limit of 0 fails the first file read.
  for (int64_t fail_after : {int64_t(0), int64_t(1500), int64_t(20000)}) {
    SCOPED_TRACE("EIO after " + std::to_string(fail_after) + " bytes");
    DriveRead r;
    {
      FailingFileLayer layer({path_, fail_after, EIO});
      r = read10(drive_, 20, 16);
      if (layer.failures() == 0) {
        // Everything needed came before the limit: then it must be right.
        EXPECT_EQ(r.srb_status, ondrel::srb_status::kSuccess);
        EXPECT_EQ(r.data, sectors(20, 16));
        continue;
      }
    }
    // Only the low six bits of the status are compared with success.
    EXPECT_NE(r.srb_status & 0x3F, ondrel::srb_status::kSuccess) << "a failed file read reported as success";
    EXPECT_EQ(r.transferred, 0u) << "bytes returned from a failed read";
    // The file reads again: so does the drive, with the image's bytes.
    const DriveRead again = read10(drive_, 20, 16);
    EXPECT_EQ(again.srb_status, ondrel::srb_status::kSuccess);
    EXPECT_EQ(again.data, sectors(20, 16));
  }
}

// A 777-byte chunk divides neither 2048 nor 2352, so file transfers stop in the middle of sectors.
// The 30 sectors from LBA 17 (61440 bytes) must still come back whole.
TEST_P(DriveOverFailingFile, ShortTransfersStillGiveTheWholeRead) {
  ASSERT_TRUE(mount());
  FailingFileLayer layer({path_, -1, EIO, -1, ENOSPC, 777});
  const DriveRead r = read10(drive_, 17, 30);
  EXPECT_GT(layer.short_transfers(), 0);
  EXPECT_EQ(r.srb_status, ondrel::srb_status::kSuccess);
  EXPECT_EQ(r.transferred, 30u * 2048);
  EXPECT_EQ(r.data, sectors(17, 30));
}

TEST_P(DriveOverFailingFile, AnOpenThatCannotReadFailsInsteadOfGuessing) {
  if (GetParam().kind == Kind::kTrackTable) GTEST_SKIP() << "a table mount reads nothing before the first read";
  // Reads fail from the first byte, so any open that reads the file gets EIO.
  FailingFileLayer layer({path_, 0, EIO});
  EXPECT_FALSE(mount());
  // Shows that the open did reach the file, so the false result came from the refused read.
  EXPECT_GT(layer.failures(), 0);
}

// The last argument names each instance after its KindCase name, such as the suffix
// "uif_password".
INSTANTIATE_TEST_SUITE_P(Kinds, DriveOverFailingFile,
                         ::testing::Values(KindCase{Kind::kPlain, "plain"}, KindCase{Kind::kRaw, "raw"},
                                           KindCase{Kind::kTrackTable, "table"}, KindCase{Kind::kUif, "uif"},
                                           KindCase{Kind::kUifPassword, "uif_password"}),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace corv::testing
