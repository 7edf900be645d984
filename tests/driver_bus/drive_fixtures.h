#pragma once
// Small helpers for driving a drive in tests: a plain image file, mounting it
// the way the mount request does, and SCSI request blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/bus/bus_context.h"
#include "driver/core/scsi/scsi_request.h"
#include "driver/platform/io/request.h"

namespace ondrel::testing {

// A plain 2048-byte image of `sectors` sectors: a primary volume descriptor
// and a terminator at sectors 16 and 17, every other byte a pattern of its
// offset. Returns false when the file could not be written.
bool write_plain_image(const std::string& path, uint32_t sectors);
// The pattern byte at file offset `offset` of such an image.
uint8_t plain_image_byte(uint64_t offset);

// Opens `path` as a path-form mount does and makes it the drive's image;
// false when it does not open.
bool mount_path(DriveRecord& drive, const std::string& path);

// A SCSI request block with a buffer of its own.
struct Cdb {
  ScsiRequestBlock block;
  std::vector<uint8_t> data;
  std::vector<uint8_t> sense = std::vector<uint8_t>(18, 0);
};
std::unique_ptr<Cdb> test_unit_ready();
std::unique_ptr<Cdb> inquiry(uint8_t allocation);
std::unique_ptr<Cdb> read10(uint32_t lba, uint16_t count);
// SEND KEY format 6 (RPC structure) with `region_mask`.
std::unique_ptr<Cdb> send_key_region(uint8_t region_mask);

// An internal device control request carrying `cdb`'s block, as the class
// driver sends it, from the given level.
std::unique_ptr<corv::platform::Request> class_request(Cdb& cdb, corv::platform::Irql irql = corv::platform::Irql::kPassive,
                                                       bool apcs_disabled = false);

}  // namespace ondrel::testing
