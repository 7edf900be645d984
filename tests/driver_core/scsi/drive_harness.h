#pragma once
// Runs CDBs through execute_srb on a DriveContext with real buffers, and a
// fixture with a drive and the mount/unmount steps the control protocol takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/sense.h"
#include "tests/driver_core/scsi/fake_image_source.h"

namespace ondrel {
inline void PrintTo(const SenseCode& c, std::ostream* os) {
  char b[16];
  std::snprintf(b, sizeof b, "%X/%02X/%02X", c.key, c.asc, c.ascq);
  *os << b;
}
}  // namespace ondrel

namespace ondrel::scsi_test {

// Every byte of the data and sense buffers starts as this, so a test can tell
// written bytes from untouched ones.
inline constexpr uint8_t kFill = 0xCC;

struct SrbResult {
  ScsiRequestBlock srb;
  std::vector<uint8_t> data;   // the whole data buffer after execution
  std::vector<uint8_t> sense;  // the whole sense buffer after execution
  corv::NTSTATUS status = 0;

  // The first data_transfer_length bytes, as hex ("00 12 01 01").
  std::string returned_hex() const;
  std::vector<uint8_t> returned() const;
  SenseCode sense_code() const;
};

struct Cdb {
  std::vector<uint8_t> bytes;
  uint32_t transfer_length = 0;
  uint32_t sense_length = 18;
  std::vector<uint8_t> data_out;  // initial content of the data buffer (parameter lists)
  uint8_t function = srb_function::kExecuteScsi;
};

SrbResult run_srb(DriveContext& drive, const Cdb& cdb);

std::string hex(const uint8_t* p, std::size_t n);
inline std::string hex(const std::vector<uint8_t>& v) { return hex(v.data(), v.size()); }

// Status 0x82, nothing returned, sense key/ASC/ASCQ as given.
void expect_check_condition(const SrbResult& r, SenseCode code);
void expect_success(const SrbResult& r, uint32_t transferred);

class DriveTest : public ::testing::Test {
 protected:
  // Mounts a fake image of `sectors` sectors as the mount request does: set the
  // image, then update the media profile. The pointer stays valid while mounted.
  FakeImageSource* mount(uint32_t sectors);
  void unmount();
  SrbResult run(std::vector<uint8_t> cdb, uint32_t transfer_length, std::vector<uint8_t> data_out = {}) {
    return run_srb(drive, Cdb{std::move(cdb), transfer_length, 18, std::move(data_out)});
  }

  DriveContext drive;
};

}  // namespace ondrel::scsi_test
