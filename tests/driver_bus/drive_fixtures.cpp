/*
 * Builds disc images and SCSI request blocks for the drive tests. `write_plain_image` fills a file
 * with a byte pattern that `plain_image_byte` can recompute at any offset, and writes ISO 9660
 * descriptors over two sectors. `mount_path` attaches such a file to a drive. The CDB builders all
 * go through `make_cdb`, which points each block's buffers into its own `Cdb`. `class_request`
 * then wraps that block in a request. Each `Cdb` sits behind a `unique_ptr`, so the raw pointers
 * in its block stay valid while the caller holds it.
 */
#include "tests/driver_bus/drive_fixtures.h"

#include <cstring>

#include "driver/image/image_source.h"
#include "driver/platform/io/function_codes.h"
#include "tests/support/disc_fixtures.h"

namespace ondrel::testing {

using corv::platform::Request;

namespace {
constexpr uint32_t kSectorSize = 2048;

void put_descriptor(std::vector<uint8_t>& image, uint32_t sector, uint8_t type) {
  uint8_t* d = image.data() + std::size_t(sector) * kSectorSize;
  std::memset(d, 0, kSectorSize);
  d[0] = type;
  std::memcpy(d + 1, "CD001", 5);
  d[6] = 1;
}

std::unique_ptr<Cdb> make_cdb(std::initializer_list<uint8_t> bytes, uint32_t data_length, uint32_t flags) {
  auto cdb = std::make_unique<Cdb>();
  cdb->data.assign(data_length, 0);
  cdb->block.function = srb_function::kExecuteScsi;
  cdb->block.cdb_length = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), cdb->block.cdb);
  cdb->block.srb_flags = flags;
  cdb->block.data_transfer_length = data_length;
  cdb->block.data_buffer = data_length != 0 ? cdb->data.data() : nullptr;
  cdb->block.sense_info_buffer = cdb->sense.data();
  cdb->block.sense_info_buffer_length = uint8_t(cdb->sense.size());
  return cdb;
}
}  // namespace

uint8_t plain_image_byte(uint64_t offset) { return uint8_t((offset * 7 + offset / 2048) & 0xFF); }

bool write_plain_image(const std::string& path, uint32_t sectors) {
  std::vector<uint8_t> image(std::size_t(sectors) * kSectorSize);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = plain_image_byte(i);
  put_descriptor(image, 16, 1);
  put_descriptor(image, 17, 0xFF);
  return corv::testing::write_file(path, image);
}

bool mount_path(DriveRecord& drive, const std::string& path) {
  ImageSource* source = image_source_create(path.c_str());
  if (source == nullptr) return false;
  if (source->open(path.c_str()) != 0) {
    release(source);
    return false;
  }
  set_drive_image(drive.drive, source);
  update_media_profile(drive.drive);
  return true;
}

std::unique_ptr<Cdb> test_unit_ready() { return make_cdb({0x00, 0, 0, 0, 0, 0}, 0, 0); }

std::unique_ptr<Cdb> inquiry(uint8_t allocation) {
  return make_cdb({0x12, 0, 0, 0, allocation, 0}, allocation, srb_flags::kDataIn);
}

std::unique_ptr<Cdb> read10(uint32_t lba, uint16_t count) {
  return make_cdb({0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
                   uint8_t(count >> 8), uint8_t(count), 0},
                  uint32_t(count) * kSectorSize, srb_flags::kDataIn);
}

std::unique_ptr<Cdb> send_key_region(uint8_t region_mask) {
  auto cdb = make_cdb({0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x06, 0}, 8, srb_flags::kDataOut);
  cdb->data = {0x00, 0x06, 0x00, 0x00, region_mask, 0x00, 0x00, 0x00};
  cdb->block.data_buffer = cdb->data.data();
  return cdb;
}

std::unique_ptr<Request> class_request(Cdb& cdb, corv::platform::Irql irql, bool apcs_disabled) {
  auto request = std::make_unique<Request>();
  request->major_function = corv::platform::major::kInternalDeviceControl;
  request->srb = &cdb.block;
  request->caller.irql = irql;
  request->caller.apcs_disabled = apcs_disabled;
  return request;
}

}  // namespace ondrel::testing
