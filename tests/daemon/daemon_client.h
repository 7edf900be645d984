#pragma once
// Requests to a running daemon through its socket, the way any client builds
// them: the IOCTL_VDRIVE_* records and SCSI pass-through in both forms.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/control_client/control_client.h"
#include "shared/records/control_records.h"

namespace ondrel::daemon_test {

using corv::host::AnswerFrame;
using corv::host::ControlClient;
using corv::host::RequestFrame;

// The answer to one request; status STATUS_UNSUCCESSFUL (and a test failure)
// when no answer arrived.
AnswerFrame call(ControlClient& client, const RequestFrame& frame);

std::vector<uint8_t> u32_bytes(uint32_t value);
std::vector<uint32_t> list_drives(ControlClient& client);
AnswerFrame set_count(ControlClient& client, uint32_t count);
// The drive's DRIVE_INFO; nullopt when the query failed.
std::optional<corv::DRIVE_INFO> query_drive(ControlClient& client, uint32_t drive_id);
AnswerFrame mount_path(ControlClient& client, uint32_t drive_id, const std::string& path);
AnswerFrame unmount(ControlClient& client, uint32_t drive_id);
// IOCTL_VDRIVE_SET_LETTER; `letter` 0 removes the drive's letter.
AnswerFrame set_letter(ControlClient& client, uint32_t drive_id, char letter);

// Pass-through. Buffered form: record, 32 sense bytes, then the data, all in
// the system buffer. Direct form: record and sense in the system buffer, the
// data in the frame's direct segment.
struct PassThroughCall {
  std::vector<uint8_t> cdb;
  uint32_t data_length = 0;
  uint8_t data_in = 1;
  std::vector<uint8_t> data_out;  // the data for a data-out command
  bool caller_is_32bit = false;
  uint32_t target = 0;            // the frame's target
  uint8_t target_id = 0;          // the record's TargetId
  bool direct = false;
  uint64_t pointer_value = 0x00007F0012340000ull;  // the direct record's buffer pointer
};
inline constexpr uint32_t kSenseLength = 32;
RequestFrame pass_through_frame(const PassThroughCall& pt);

struct PassThroughResult {
  AnswerFrame answer;
  corv::SCSI_PASS_THROUGH record;  // as the daemon wrote it back
  std::vector<uint8_t> data;       // DataTransferLength bytes of returned data
  std::vector<uint8_t> sense;
};
PassThroughResult pass_through(ControlClient& client, const PassThroughCall& pt);

std::vector<uint8_t> inquiry_cdb(uint8_t allocation);
std::vector<uint8_t> read10_cdb(uint32_t lba, uint16_t count);
// READ CD of whole raw sectors (sync, header, user data, EDC/ECC).
std::vector<uint8_t> read_cd_raw_cdb(uint32_t lba, uint32_t count);

// Frame targets.
inline constexpr uint32_t kTargetCdrom0 = 0x10000;

}  // namespace ondrel::daemon_test
