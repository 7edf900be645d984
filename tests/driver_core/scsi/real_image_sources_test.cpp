// The executor over real image sources: a plain ISO 9660 image made by
// xorriso, sparse images on both sides of the CD/DVD boundary, and a
// track-table image with a data and an audio track.
#include <gtest/gtest.h>

#include <memory>

#include "driver/core/scsi/scsi_opcodes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"
#include "tests/driver_core/scsi/drive_harness.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/sector_reference.h"

namespace ondrel::scsi_test {
namespace {

using corv::testing::TempDir;

// Builds one ISO 9660 image for the whole suite with xorriso and keeps its bytes in memory to
// compare against. The members are static pointers, so they live across tests and are freed only
// in TearDownTestSuite.
class RealImageSources : public DriveTest {
 protected:
  // Runs once before the first test. The order matters: the directory must exist before the image
  // is written, and the path must exist before it is read.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    iso_path_ = new std::string(corv::testing::make_iso9660_image(*dir_, "disc.iso"));
    iso_bytes_ = new std::vector<uint8_t>(corv::testing::read_file(*iso_path_));
  }
  static void TearDownTestSuite() {
    // Frees in the reverse order of creation, with the directory last.
    delete iso_bytes_;
    delete iso_path_;
    delete dir_;
  }
  // An empty path means the image could not be made. Each test stops here instead of running
  // against no medium.
  void SetUp() override { ASSERT_FALSE(iso_path_->empty()) << "xorriso did not make the image"; }

  // Mounts by path as the mount request does: create, open, set, update.
  bool mount_path(const std::string& path) {
    ImageSource* source = image_source_create(path.c_str());
    if (source == nullptr) return false;
    // On a failed open, the only reference is released, so the source is freed and the drive keeps
    // its previous image. On success the image is set first and the media profile is updated after
    // it, so the profile is computed from the new source.
    if (source->open(path.c_str()) != 0) {
      source->release();
      return false;
    }
    set_drive_image(drive, source);
    update_media_profile(drive);
    return true;
  }

  static const std::vector<uint8_t>& iso() { return *iso_bytes_; }
  // Integer division: a trailing partial sector is not counted.
  static uint32_t iso_sectors() { return uint32_t(iso_bytes_->size() / 2048); }

  static TempDir* dir_;
  static std::string* iso_path_;
  static std::vector<uint8_t>* iso_bytes_;
};

TempDir* RealImageSources::dir_ = nullptr;
std::string* RealImageSources::iso_path_ = nullptr;
std::vector<uint8_t>* RealImageSources::iso_bytes_ = nullptr;

// Big-endian encoding used to build expected hex strings; for example, 999 gives 00 00 03 E7.
std::vector<uint8_t> be32(uint32_t v) {
  std::vector<uint8_t> b(4);
  corv::store_be32(b.data(), v);
  return b;
}

TEST_F(RealImageSources, PlainIsoAnswersCapacityTocAndUserData) {
  ASSERT_TRUE(mount_path(*iso_path_));
  const uint32_t n = iso_sectors();

  SrbResult r = run({opcode::kReadCapacity}, 8);
  expect_success(r, 8);
  // READ CAPACITY reports the last LBA, n - 1, and a block length of 2048.
  EXPECT_EQ(r.returned_hex(), hex(be32(n - 1)) + " 00 00 08 00");

  r = run({opcode::kReadToc, 0x02, 0, 0, 0, 0, 0, 0, 0xFF}, 0xFF);  // format 0, MSF
  // MSF addresses include the 150-frame offset. For n = 1000, the lead-out would be frame 1150 =
  // 0:15:25, since 1150/4500 = 0, 1150%4500/75 = 15 and 1150%75 = 25.
  const uint32_t lead_out = n + 150;
  const uint8_t msf[3] = {uint8_t(lead_out / 4500), uint8_t(lead_out % 4500 / 75), uint8_t(lead_out % 75)};
  // Expected reply: a length of 0x12, first and last track 1, and track 1 (control 0x14) at
  // 00:02:00. The lead-out AA follows at the computed MSF.
  EXPECT_EQ(r.returned_hex(), "00 12 01 01 00 14 01 00 00 00 02 00 00 14 AA 00 00 " + hex(msf, 3));

  // 64 KiB from LBA 16 (the volume descriptors on): the file's own bytes.
  r = run({opcode::kRead10, 0, 0, 0, 0, 16, 0, 0, 32}, 65536);
  expect_success(r, 65536);
  // All 32 sectors match the file from byte offset 16 * 2048 onward.
  EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), iso().begin() + 16 * 2048));

  // Encodes the LBA big-endian into CDB bytes 2..5 with a count of 1.
  const auto read_one = [&](uint32_t lba) {
    return run({opcode::kRead10, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, 1},
               2048);
  };
  expect_success(read_one(n - 1), 2048);
  // One past the last sector fails the same way as on the fake image.
  expect_check_condition(read_one(n), sense::kReadErrorStreaming);
}

// Every CDB is sent with a zero transfer length, and each one reports zero bytes transferred.
TEST_F(RealImageSources, CommandsWithoutADataBufferReturnNothing) {
  ASSERT_TRUE(mount_path(*iso_path_));
  const std::vector<uint8_t> cdbs[] = {
      {opcode::kReadToc, 0x02},
      {opcode::kReadToc, 0, 2},
      {opcode::kRead10, 0, 0, 0, 0, 16, 0, 0, 1},
      {opcode::kReadCd, 0, 0, 0, 0, 16, 0, 0, 1, 0xF8},
      {opcode::kReadDiscInformation},
      {opcode::kReadTrackInformation, 1, 0, 0, 0, 1},
      {opcode::kReadFormatCapacities},
  };
  for (const auto& cdb : cdbs) {
    SCOPED_TRACE(hex(cdb));
    const SrbResult r = run(cdb, 0);
    EXPECT_EQ(r.srb.data_transfer_length, 0u);
  }
}

TEST_F(RealImageSources, ReadCdBuildsWholeMode1Sectors) {
  ASSERT_TRUE(mount_path(*iso_path_));
  // LBA 16 is 166 frames: header 00:02:16 in BCD, mode 1.
  SrbResult r = run({opcode::kReadCd, 0x08, 0, 0, 0, 16, 0, 0, 1, 0xF8}, 2352);
  expect_success(r, 2352);
  const uint8_t* s = r.data.data();
  // The 12-byte sync pattern (00, ten FF, 00) is followed by the header: minute, second and frame
  // in BCD (00 02 16), then mode 01.
  EXPECT_EQ(hex(s, 16), "00 FF FF FF FF FF FF FF FF FF FF 00 00 02 16 01");
  EXPECT_TRUE(std::equal(s + 16, s + 16 + 2048, iso().begin() + 16 * 2048));
  // The EDC covers bytes 0..2063 and is stored little-endian at offset 2064.
  EXPECT_EQ(corv::load_le32(s + 2064), corv::testing::reference_edc(s, 2064));
  // The 8 bytes after the EDC are zero.
  EXPECT_EQ(hex(s + 2068, 8), "00 00 00 00 00 00 00 00");
  // The generated ECC is checked by requiring every parity syndrome of the sector to be zero.
  EXPECT_TRUE(corv::testing::rspc_syndromes_zero(s, false));

  // Flags 0x10 ask for user data only, so 2048 bytes come back. Flags 0xF8 ask for the whole
  // 2352-byte sector.
  expect_success(run({opcode::kReadCd, 0, 0, 0, 0, 16, 0, 0, 1, 0x10}, 2352), 2048);
  // Only sync and header fit in 2000 bytes; the read still succeeds.
  expect_success(run({opcode::kReadCd, 0, 0, 0, 0, 16, 0, 0, 1, 0xF8}, 2000), 16);
  // A single data track has no audio sectors.
  expect_check_condition(run({opcode::kReadCd, 0x04, 0, 0, 0, 16, 0, 0, 1, 0x10}, 2352), sense::kInvalidFieldInCdb);
}

// Images of 359999 and 360000 sectors hold the ISO's first 18 sectors and are otherwise sparse.
// The test expects the smaller one to report profile 00 08 and the larger one 00 10.
TEST_F(RealImageSources, TheDiscBecomesADvdAboveThreeHundredFiftyNineThousandNineHundredNinetyNineSectors) {
  const std::vector<uint8_t> head(iso().begin(), iso().begin() + 18 * 2048);  // up to the descriptor terminator
  struct Case {
    uint32_t sectors;
    const char* profile;
    bool dvd;
  };
  const Case cases[] = {{359999, "00 08", false}, {360000, "00 10", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    const std::string path = dir_->file("sparse" + std::to_string(c.sectors) + ".iso");
    // The file is sparse, so about 737 MB (359999 * 2048) are never actually written.
    ASSERT_TRUE(corv::testing::make_sparse_file(path, int64_t(c.sectors) * 2048, head));
    ASSERT_TRUE(mount_path(path));
    // The current profile is in bytes 6..7 of the GET CONFIGURATION header.
    EXPECT_EQ(hex(run({opcode::kGetConfiguration, 1, 0, 0, 0, 0, 0, 0, 16}, 16).data.data() + 6, 2), c.profile);
    EXPECT_EQ(run({opcode::kReadCapacity}, 8).returned_hex(), hex(be32(c.sectors - 1)) + " 00 00 08 00");
    // The CD-only command (READ SUB-CHANNEL) and the DVD-only command (READ DVD STRUCTURE) succeed
    // or fail in opposite ways on each side of the boundary. The DVD command asks for 0x0804 =
    // 2052 bytes.
    const SrbResult sub = run({opcode::kReadSubChannel}, 4);
    const SrbResult dvd = run({opcode::kReadDvdStructure, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04}, 2052);
    if (c.dvd) {
      expect_check_condition(sub, sense::kIncompatibleFormat);
      expect_success(dvd, 2052);
      // Bytes 12..15 must hold the last LBA plus 0x30002. For 360000 sectors that is 359999 +
      // 196610 = 556609 = 00 08 7E 41.
      EXPECT_EQ(hex(dvd.data.data() + 12, 4), hex(be32(c.sectors - 1 + 0x30002)));
    } else {
      expect_success(sub, 4);
      expect_check_condition(dvd, sense::kIncompatibleFormat);
    }
  }
}

// Track 1: Mode 1, 300 sectors stored as 2048 bytes of user data, at 00:02:00.
// Track 2: audio, 200 sectors of 2352 bytes, at 00:06:00. Lead-out 00:08:50.
class TableImage : public RealImageSources {
 protected:
  // Builds a session-1 entry whose P-MIN/P-SEC/P-FRAME come from absolute frames. For example, 450
  // gives 00:06:00 and 650 gives 00:08:50, because 650/75 = 8 rem 50.
  static corv::ZVX_TRACK_STRUCTURE entry(uint8_t point, uint8_t adr_control, uint32_t frames) {
    corv::ZVX_TRACK_STRUCTURE e;
    e.session = 1;
    e.adr_control = adr_control;
    e.point = point;
    e.pmin = uint8_t(frames / 4500);
    e.psec = uint8_t(frames % 4500 / 75);
    e.pframe = uint8_t(frames % 75);
    return e;
  }

  void SetUp() override {
    RealImageSources::SetUp();
    // 300 * 2048 + 200 * 2352 = 1,084,800 bytes. The fill adds i >> 11, so each 2048-byte block
    // has its own pattern and a read from the wrong offset would not match.
    data_.resize(300 * 2048 + 200 * 2352);
    for (std::size_t i = 0; i < data_.size(); ++i) data_[i] = uint8_t(i * 7 + (i >> 11));
    const std::string data_path = dir_->file("table.bin");
    ASSERT_TRUE(corv::testing::write_file(data_path, data_));

    // Points A0, A1 and A2 carry the first track (P-MIN 1), the last track (P-MIN 2) and the
    // lead-out at frame 650.
    corv::ZVX_TRACK_STRUCTURE first = entry(0xA0, 0x14, 0), last = entry(0xA1, 0x14, 0);
    first.pmin = 1;
    last.pmin = 2;
    // The data track starts at frame 150, which is LBA 0. Each sector is stored as 2048 user
    // bytes.
    corv::ZVX_TRACK_STRUCTURE data_track = entry(1, 0x14, 150);
    data_track.track_mode = 1;
    data_track.length = 300;
    data_track.stride = 2048;
    data_track.main_sector_size = 2048;
    data_track.user_data_stored = corv::zvx_track::kStored;
    data_track.header_template = {0, 0, 0, 1};
    // The audio track starts at frame 450, which is LBA 300. Its sectors sit in the file right
    // after the data track's 300 * 2048 bytes.
    corv::ZVX_TRACK_STRUCTURE audio = entry(2, 0x10, 450);
    audio.track_mode = corv::zvx_track::kModeAudio;
    audio.length = 200;
    audio.file_offset = 300 * 2048;
    audio.stride = 2352;
    audio.main_sector_size = 2352;
    audio.user_data_stored = corv::zvx_track::kStored;
    // The request is serialized and parsed back, and the source is built from the parsed table
    // view. It is then installed with the same set-then-update order as mount_path.
    const std::vector<uint8_t> request = corv::build_table_mount_request(
        1, data_path, "", {first, last, entry(0xA2, 0x14, 650), data_track, audio});
    corv::MountRequestView view;
    ASSERT_EQ(corv::parse_mount_request(request.data(), request.size(), &view), corv::STATUS_SUCCESS);
    ImageSource* source = image_source_create_from_table(view.table);
    ASSERT_NE(source, nullptr);
    set_drive_image(drive, source);
    update_media_profile(drive);
  }
  std::vector<uint8_t> data_;
};

TEST_F(TableImage, TocAndSectorsOfBothTracks) {
  // The LBA form gives a length of 0x1A, tracks 1..2, and the tracks and lead-out at LBA 0, 0x12C
  // = 300 and 0x1F4 = 500.
  SrbResult r = run({opcode::kReadToc, 0, 0, 0, 0, 0, 0, 0, 0xFF}, 0xFF);  // format 0, LBA
  EXPECT_EQ(r.returned_hex(),
            "00 1A 01 02 "
            "00 14 01 00 00 00 00 00 "   // track 1 at LBA 0
            "00 10 02 00 00 00 01 2C "   // track 2 at LBA 300
            "00 14 AA 00 00 00 01 F4");  // lead-out at LBA 500
  // The last LBA is 0x1F3 = 499, so the capacity covers both tracks.
  EXPECT_EQ(run({opcode::kReadCapacity}, 8).returned_hex(), "00 00 01 F3 00 00 08 00");

  // CD-DA sectors of the audio track are the file's 2352 bytes.
  r = run({opcode::kReadCd, 0x04, 0, 0, 0x01, 0x2D, 0, 0, 1, 0x10}, 2352);  // LBA 301
  expect_success(r, 2352);
  // LBA 301 is the second audio sector, found at file offset 300*2048 + 2352.
  EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), data_.begin() + 300 * 2048 + 2352));
  // The data track is not CD-DA.
  expect_check_condition(run({opcode::kReadCd, 0x04, 0, 0, 0, 5, 0, 0, 1, 0x10}, 2352), sense::kInvalidFieldInCdb);
  // User data plus generated EDC/ECC.
  r = run({opcode::kReadCd, 0, 0, 0, 0, 5, 0, 0, 1, 0x18}, 2352);
  // Flags 0x18 ask for user data plus EDC/ECC: 2048 + 4 + 8 + 276 = 2336 bytes.
  expect_success(r, 2048 + 288);
  EXPECT_TRUE(std::equal(r.data.begin(), r.data.begin() + 2048, data_.begin() + 5 * 2048));
  // Past the lead-out.
  expect_check_condition(run({opcode::kRead10, 0, 0, 0, 0x01, 0xF4, 0, 0, 1}, 2048), sense::kReadErrorStreaming);
}

}  // namespace
}  // namespace ondrel::scsi_test
