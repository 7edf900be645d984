/*
 * Runs one CDB through execute_srb with real buffers and reads back what came out. run_srb builds
 * a ScsiRequestBlock whose data and sense pointers point into vectors owned by the SrbResult,
 * fills both vectors with kFill so untouched bytes can be told apart, calls execute_srb, then
 * clears the pointers before returning. The SrbResult accessors and the expect_* helpers read only
 * the copied-back fields and vectors. DriveTest::mount and unmount change the drive's image first
 * and then call update_media_profile, so the profile always follows the image just set.
 */
#include "tests/driver_core/scsi/drive_harness.h"

#include <algorithm>
#include <cstdio>

namespace ondrel::scsi_test {

// Produces uppercase two-digit bytes separated by single spaces, with no leading or trailing
// space; n of 0 gives an empty string. The 4-byte buffer fits a space, two digits and the
// terminator.
std::string hex(const uint8_t* p, std::size_t n) {
  std::string s;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", p[i]);
    s += b;
  }
  return s;
}

std::vector<uint8_t> SrbResult::returned() const {
  // Clamped to the buffer size, so a reported length larger than the buffer cannot read past the
  // vector.
  const std::size_t n = std::min<std::size_t>(srb.data_transfer_length, data.size());
  return std::vector<uint8_t>(data.begin(), data.begin() + n);
}

std::string SrbResult::returned_hex() const { return hex(returned()); }

SenseCode SrbResult::sense_code() const {
  // Reads fixed-format sense: key from the low nibble of byte 2, ASC from byte 12, ASCQ from byte
  // 13. A sense buffer under 14 bytes yields 0/0/0, which equals no sense.
  if (sense.size() < 14) return {0, 0, 0};
  return {uint8_t(sense[2] & 0x0F), sense[12], sense[13]};
}

SrbResult run_srb(DriveContext& drive, const Cdb& cdb) {
  SrbResult r;
  r.data.assign(cdb.transfer_length, kFill);
  // At most transfer_length bytes of data_out are copied; any rest of the buffer keeps kFill.
  std::copy(cdb.data_out.begin(), cdb.data_out.begin() + std::min(cdb.data_out.size(), r.data.size()), r.data.begin());
  r.sense.assign(cdb.sense_length, kFill);
  r.srb.function = cdb.function;
  // A CDB longer than kCdbCapacity is cut to the capacity without any error.
  r.srb.cdb_length = uint8_t(std::min<std::size_t>(cdb.bytes.size(), kCdbCapacity));
  std::copy(cdb.bytes.begin(), cdb.bytes.begin() + r.srb.cdb_length, r.srb.cdb);
  r.srb.data_transfer_length = cdb.transfer_length;
  // A zero transfer or sense length hands the executor a null pointer rather than an empty
  // vector's data.
  r.srb.data_buffer = r.data.empty() ? nullptr : r.data.data();
  r.srb.sense_info_buffer_length = uint8_t(cdb.sense_length);
  r.srb.sense_info_buffer = r.sense.empty() ? nullptr : r.sense.data();
  r.status = execute_srb(drive, r.srb);
  // The buffers move with the result; keep the pointers honest.
  r.srb.data_buffer = nullptr;
  r.srb.sense_info_buffer = nullptr;
  return r;
}

// A check condition here has NT status STATUS_SUCCESS: the failure shows only in srb_status, a
// zero transfer length and the sense bytes.
void expect_check_condition(const SrbResult& r, SenseCode code) {
  EXPECT_EQ(r.srb.srb_status, srb_status::kCommandFailed);
  EXPECT_EQ(r.srb.data_transfer_length, 0u);
  EXPECT_EQ(r.status, corv::STATUS_SUCCESS);
  const SenseCode got = r.sense_code();
  EXPECT_EQ(got, code) << "sense " << hex(r.sense.data(), std::min<std::size_t>(r.sense.size(), 14));
}

void expect_success(const SrbResult& r, uint32_t transferred) {
  EXPECT_EQ(r.srb.srb_status, srb_status::kSuccess);
  EXPECT_EQ(r.status, corv::STATUS_SUCCESS);
  EXPECT_EQ(r.srb.data_transfer_length, transferred);
}

// set_drive_image is handed the new source; the returned pointer is kept only for the test to set
// controls and read recorded calls.
FakeImageSource* DriveTest::mount(uint32_t sectors) {
  auto* source = new FakeImageSource(sectors);
  set_drive_image(drive, source);
  update_media_profile(drive);
  return source;
}

void DriveTest::unmount() {
  set_drive_image(drive, nullptr);
  update_media_profile(drive);
}

}  // namespace ondrel::scsi_test
