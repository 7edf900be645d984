/*
 * Talks to the CD control driver through a ControlDriverPort: a version probe, the drive list and
 * the execution of one command record. Each command is packed into a single buffer laid out by
 * cdc_command, and that buffer is sent and received in one call. execute() refuses unless the
 * layer's ready and control-driver-mode flags are both set; they are held by reference and read on
 * each call.
 */
#include "tray/app/device/control_driver_transport.h"

#include <algorithm>
#include <cstring>

#include "shared/records/endian.h"

namespace corv::app {

bool control_driver_usable(ControlDriverPort& port) {
  std::vector<uint8_t> buffer(4, 0);
  uint32_t returned = 0;
  // The version is the little-endian value of the first 4 returned bytes.
  return port.is_open() && port.call(kCdcVersionCode, buffer, 0, 4, &returned) && returned >= 4 &&
         load_le32(buffer.data()) > 255;
}

bool control_driver_drives(ControlDriverPort& port, std::vector<ControlDriverDrive>* drives,
                           std::vector<uint32_t>* tried) {
  uint32_t size = kCdcFirstListBuffer;
  for (;;) {
    std::vector<uint8_t> buffer(size, 0);
    uint32_t returned = 0;
    // The size is recorded before the call, so a size whose call failed is listed too.
    if (tried != nullptr) tried->push_back(size);
    if (!port.call(kCdcDriveListCode, buffer, 0, size, &returned) || returned < kCdcListHeader) return false;
    const uint32_t count = load_le32(buffer.data());
    const uint32_t available = load_le32(buffer.data() + 4);
    if (count < available) {
      // Example: 200 available drives need 8 + 72 × 200 = 14408 bytes, more than the first 10240,
      // so the call is repeated with that size; the 64 MiB ceiling limits what a reported count
      // can make it allocate.
      const uint64_t needed = kCdcListHeader + uint64_t(kCdcListRecord) * available;
      if (needed > size && needed <= (64u << 20)) {
        size = uint32_t(needed);
        continue;
      }
      return false;  // the buffer was large enough already: the answer is inconsistent
    }
    drives->clear();
    // Only records lying wholly inside the returned bytes are read: with 224 bytes returned and a
    // count of 5, (224 − 8) / 72 = 3 drives are taken.
    const uint32_t fitting = uint32_t(std::min<uint64_t>(count, (std::min(returned, size) - kCdcListHeader) / kCdcListRecord));
    for (uint32_t i = 0; i < fitting; ++i) {
      const uint8_t* r = buffer.data() + kCdcListHeader + std::size_t(i) * kCdcListRecord;
      // Each 72-byte record holds an id, a value and a name of at most 64 bytes, cut at the first
      // zero byte.
      const char* name = reinterpret_cast<const char*>(r + 8);
      drives->push_back({load_le32(r), load_le32(r + 4), std::string(name, strnlen(name, 64))});
    }
    return true;
  }
}

bool ControlDriverTransport::execute(uint32_t drive_id, CDC_SCSI_REQUEST& request) {
  if (!ready_ || !mode_ || request.size != kCdcRequestSize || drive_id == 0 || !port_.is_open()) return false;
  // Buffer layout: the 56-byte header, the sense area, then the data; 18 sense and 2048 data bytes
  // give a total of 2122, with sense at 56 and data at 74.
  const uint32_t sense_length = std::min(request.sense_length, kMaxSenseLength);
  // A request without a data pointer sends no data, whatever its data_length says.
  const uint32_t data_length = request.data != nullptr ? request.data_length : 0;
  const uint32_t total = uint32_t(cdc_command::kHeaderSize) + sense_length + data_length;
  std::vector<uint8_t> buffer(total, 0);
  uint8_t* b = buffer.data();
  store_le32(b + cdc_command::kDriveId.offset, drive_id);
  store_le32(b + cdc_command::kTotalSize.offset, total);
  store_le32(b + cdc_command::kTimeout.offset, request.timeout);
  store_le32(b + cdc_command::kDirection.offset, uint32_t(request.direction));
  store_le32(b + cdc_command::kDataLength.offset, data_length);
  // An offset is 0 when its area is empty.
  store_le32(b + cdc_command::kDataOffset.offset, data_length != 0 ? uint32_t(cdc_command::kHeaderSize) + sense_length : 0);
  store_le32(b + cdc_command::kSenseLength.offset, sense_length);
  store_le32(b + cdc_command::kSenseOffset.offset, sense_length != 0 ? uint32_t(cdc_command::kHeaderSize) : 0);
  store_le32(b + cdc_command::kCdbLength.offset, std::min(request.cdb_length, kMaxCdbLength));
  // All 16 CDB bytes go in; the length field tells the driver how many count.
  std::memcpy(b + cdc_command::kCdb.offset, request.cdb.data(), kMaxCdbLength);
  // The caller's data is copied in whatever the direction.
  if (data_length != 0) std::memcpy(b + cdc_command::kHeaderSize + sense_length, request.data, data_length);
  uint32_t returned = 0;
  // The buffer is both input and output, total bytes each way.
  if (!port_.call(kCdcExecuteCode, buffer, total, total, &returned)) return false;
  // Results are copied back only when the whole buffer returned; otherwise the call still returns
  // true with request.status as it was.
  if (returned >= total && buffer.size() >= total) {
    if (request.sense != nullptr && sense_length != 0)
      std::memcpy(request.sense, buffer.data() + cdc_command::kHeaderSize, sense_length);
    if (data_length != 0) std::memcpy(request.data, buffer.data() + cdc_command::kHeaderSize + sense_length, data_length);
    request.status = load_le32(buffer.data() + cdc_command::kStatus.offset);
  }
  return true;
}

}  // namespace corv::app
