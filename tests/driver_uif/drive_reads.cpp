/*
 * Packs SCSI command blocks for the tests and runs each one through execute_srb on a DriveContext,
 * then gathers the status, the returned bytes and the decoded sense into a CommandResult. read10,
 * read_cd and read_capacity each put their big-endian fields into a CDB and pass it to run_command
 * with the transfer length they expect. mount sets the image first and the media profile second,
 * in the same order as the control request.
 */
#include "tests/driver_uif/drive_reads.h"

#include <algorithm>

#include "driver/core/scsi/execute_srb.h"
#include "driver/core/scsi/scsi_opcodes.h"

namespace ondrel::uif_test {

bool CommandResult::ok() const { return srb_status == srb_status::kSuccess; }

CommandResult run_command(DriveContext& drive, const std::vector<uint8_t>& cdb, uint32_t transfer_length) {
  // Both buffers start filled with 0xCC, so bytes the executor never writes stay visible as 0xCC.
  std::vector<uint8_t> data(transfer_length, 0xCC);
  std::vector<uint8_t> sense(18, 0xCC);
  ScsiRequestBlock srb;
  // A CDB longer than kCdbCapacity is cut to that capacity; the bytes beyond it are never sent.
  srb.cdb_length = uint8_t(std::min<size_t>(cdb.size(), kCdbCapacity));
  std::copy(cdb.begin(), cdb.begin() + srb.cdb_length, srb.cdb);
  srb.data_transfer_length = transfer_length;
  // A zero transfer length passes a null data buffer rather than a pointer to an empty vector.
  srb.data_buffer = data.empty() ? nullptr : data.data();
  srb.sense_info_buffer_length = uint8_t(sense.size());
  srb.sense_info_buffer = sense.data();
  execute_srb(drive, srb);
  CommandResult r;
  r.srb_status = srb.srb_status;
  // Trims the data to the length the executor reports, but never grows it past the buffer it was
  // given.
  data.resize(std::min<size_t>(srb.data_transfer_length, data.size()));
  r.data = std::move(data);
  // Uses fixed-format sense: the key is the low nibble of byte 2, ASC is byte 12 and ASCQ is byte
  // 13.
  r.sense = {uint8_t(sense[2] & 0x0F), sense[12], sense[13]};
  return r;
}

CommandResult read10(DriveContext& drive, uint32_t lba, uint16_t count) {
  // For example, lba 0x12345 gives bytes 2..5 = 00 01 23 45, and count 3 gives bytes 7..8 = 00 03
  // with 3 * 2048 = 6144 bytes expected.
  return run_command(drive,
                     {opcode::kRead10, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
                      uint8_t(count >> 8), uint8_t(count), 0},
                     uint32_t(count) * 2048);
}

CommandResult read_cd(DriveContext& drive, uint8_t type, uint32_t lba, uint32_t count, uint8_t flags,
                      uint32_t transfer_length) {
  return run_command(drive,
                     {opcode::kReadCd, uint8_t(type << 2), uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8),
                      uint8_t(lba), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count), flags, 0, 0},
                     transfer_length);
}

CommandResult read_capacity(DriveContext& drive) {
  return run_command(drive, {opcode::kReadCapacity, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
}

void mount(DriveContext& drive, ImageSource* source) {
  set_drive_image(drive, source);
  update_media_profile(drive);
}

}  // namespace ondrel::uif_test
