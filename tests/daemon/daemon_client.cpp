/*
 * Helpers that build control frames for the daemon and decode its answers. call sends one frame
 * with a 60-second wait. If no answer comes, it records a non-fatal failure and gives back
 * STATUS_UNSUCCESSFUL, so callers can always inspect a status. The drive wrappers pack
 * little-endian inputs for the list, count, letter, query, mount and unmount codes.
 * pass_through_frame lays out a SCSI pass-through record, its sense area and its data, and
 * pass_through splits an answer back along that same layout.
 */
#include "tests/daemon/daemon_client.h"

#include <gtest/gtest.h>

#include "shared/records/control_codes.h"
#include "shared/records/endian.h"
#include "shared/records/mount_request.h"

namespace ondrel::daemon_test {

using namespace std::chrono_literals;

// ADD_FAILURE does not abort the test, so the caller carries on with the substituted status.
AnswerFrame call(ControlClient& client, const RequestFrame& frame) {
  AnswerFrame answer;
  if (!client.call(frame, &answer, 60s)) {
    ADD_FAILURE() << "no answer to control code " << std::hex << frame.control_code;
    answer.status = corv::STATUS_UNSUCCESSFUL;
  }
  return answer;
}

// Four little-endian bytes, the input of set_count, query and unmount.
std::vector<uint8_t> u32_bytes(uint32_t value) {
  std::vector<uint8_t> b(4);
  corv::store_le32(b.data(), value);
  return b;
}

namespace {
RequestFrame frame(uint32_t code, std::vector<uint8_t> input, uint32_t output_capacity) {
  RequestFrame f;
  f.control_code = code;
  f.input = std::move(input);
  f.output_capacity = output_capacity;
  return f;
}
}  // namespace

// If the list cannot be decoded, the expectation fails and an empty vector is returned, so loops
// over the result simply run zero times.
std::vector<uint32_t> list_drives(ControlClient& client) {
  AnswerFrame a = call(client, frame(corv::IOCTL_VDRIVE_LIST, {}, 8 + 4 * 16));
  EXPECT_EQ(a.status, corv::STATUS_SUCCESS);
  auto ids = corv::decode_drive_list(a.output.data(), a.output.size());
  EXPECT_TRUE(ids.has_value());
  return ids.value_or(std::vector<uint32_t>{});
}

AnswerFrame set_count(ControlClient& client, uint32_t count) {
  return call(client, frame(corv::IOCTL_VDRIVE_SET_COUNT, u32_bytes(count), 4));
}

// The input is zero-filled to the record's minimum size, and the id and letter are placed at their
// field offsets. No output is expected.
AnswerFrame set_letter(ControlClient& client, uint32_t drive_id, char letter) {
  std::vector<uint8_t> input(corv::letter_request::kMinSize, 0);
  corv::store_le32(input.data() + corv::letter_request::kDriveId.offset, drive_id);
  input[corv::letter_request::kLetter.offset] = uint8_t(letter);
  return call(client, frame(corv::IOCTL_VDRIVE_SET_LETTER, input, 0));
}

// Any status other than success gives nullopt without decoding. Otherwise the result is whatever
// decode_drive_info makes of the output.
std::optional<corv::DRIVE_INFO> query_drive(ControlClient& client, uint32_t drive_id) {
  AnswerFrame a = call(client, frame(corv::IOCTL_VDRIVE_QUERY, u32_bytes(drive_id), 1040));
  if (a.status != corv::STATUS_SUCCESS) return std::nullopt;
  return corv::decode_drive_info(a.output.data(), a.output.size());
}

AnswerFrame mount_path(ControlClient& client, uint32_t drive_id, const std::string& path) {
  return call(client, frame(corv::IOCTL_VDRIVE_MOUNT, corv::build_path_mount_request(drive_id, path), 0));
}

AnswerFrame unmount(ControlClient& client, uint32_t drive_id) {
  return call(client, frame(corv::IOCTL_VDRIVE_UNMOUNT, u32_bytes(drive_id), 0));
}

// The record takes record_size bytes, which depends on pt.caller_is_32bit, followed by
// kSenseLength sense bytes and then the data. In direct mode, data_buffer carries pt.pointer_value
// rather than an offset. The output then covers only the record and sense, and the data travels in
// f.direct. That data is either zeros of data_length for a read or pt.data_out.
RequestFrame pass_through_frame(const PassThroughCall& pt) {
  const uint32_t record_size = uint32_t(corv::pass_through_size(pt.caller_is_32bit));
  const uint32_t sense_offset = record_size;
  const uint32_t data_offset = sense_offset + kSenseLength;
  corv::SCSI_PASS_THROUGH r;
  r.length = uint16_t(record_size);
  r.target_id = pt.target_id;
  r.cdb_length = uint8_t(pt.cdb.size());
  r.sense_info_length = kSenseLength;
  r.data_in = pt.data_in;
  r.data_transfer_length = pt.data_length;
  r.time_out_value = 10;
  r.data_buffer = pt.direct ? pt.pointer_value : data_offset;
  r.sense_info_offset = sense_offset;
  // At most 16 CDB bytes are copied into the record.
  for (std::size_t i = 0; i < pt.cdb.size() && i < 16; ++i) r.cdb[i] = pt.cdb[i];

  RequestFrame f;
  f.control_code = pt.direct ? corv::IOCTL_SCSI_PASS_THROUGH_DIRECT : corv::IOCTL_SCSI_PASS_THROUGH;
  f.flags = pt.caller_is_32bit ? corv::host::request_frame::kFlag32BitCaller : 0;
  f.target = pt.target;
  f.input.resize(record_size);
  corv::encode_pass_through(r, f.input.data(), pt.caller_is_32bit);
  if (pt.direct) {
    f.output_capacity = data_offset;
    f.direct = pt.data_out.empty() ? std::vector<uint8_t>(pt.data_length, 0) : pt.data_out;
  } else {
    f.output_capacity = data_offset + pt.data_length;
    if (!pt.data_out.empty()) {
      // A data-out command's data travels in the input, at the data offset.
      f.input.resize(data_offset, 0);
      f.input.insert(f.input.end(), pt.data_out.begin(), pt.data_out.end());
    }
  }
  return f;
}

// If the output is shorter than the record plus sense, only the answer is filled in. The data
// length comes from the record as the daemon returned it, not from pt.data_length. Data is left
// empty when fewer bytes arrived than that record claims.
PassThroughResult pass_through(ControlClient& client, const PassThroughCall& pt) {
  PassThroughResult result;
  result.answer = call(client, pass_through_frame(pt));
  const std::size_t record_size = corv::pass_through_size(pt.caller_is_32bit);
  const auto& out = result.answer.output;
  if (out.size() < record_size + kSenseLength) return result;
  result.record = corv::decode_pass_through(out.data(), pt.caller_is_32bit);
  result.sense.assign(out.begin() + record_size, out.begin() + record_size + kSenseLength);
  const std::size_t n = result.record.data_transfer_length;
  if (pt.direct) {
    if (n <= result.answer.direct.size()) result.data.assign(result.answer.direct.begin(), result.answer.direct.begin() + n);
  } else if (record_size + kSenseLength + n <= out.size()) {
    result.data.assign(out.begin() + record_size + kSenseLength, out.begin() + record_size + kSenseLength + n);
  }
  return result;
}

// A 6-byte SCSI INQUIRY CDB with the allocation length in byte 4.
std::vector<uint8_t> inquiry_cdb(uint8_t allocation) { return {0x12, 0, 0, 0, allocation, 0}; }

// A SCSI READ(10) CDB: big-endian LBA in bytes 2–5 and the sector count in bytes 7–8.
std::vector<uint8_t> read10_cdb(uint32_t lba, uint16_t count) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x28;
  corv::store_be32(cdb.data() + 2, lba);
  corv::store_be16(cdb.data() + 7, count);
  return cdb;
}

// A SCSI READ CD CDB: big-endian LBA in bytes 2–5 and a 24-bit sector count in bytes 6–8.
std::vector<uint8_t> read_cd_raw_cdb(uint32_t lba, uint32_t count) {
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = 0xBE;
  corv::store_be32(cdb.data() + 2, lba);
  corv::store_be24(cdb.data() + 6, count);
  cdb[9] = 0xF8;  // sync, all headers, user data, EDC/ECC
  return cdb;
}

}  // namespace ondrel::daemon_test
