#pragma once
// Records of the control protocol between the tray program and the driver:
// DRIVE_LIST, DRIVE_INFO, LETTER_REQUEST and the SCSI pass-through record in
// its 56-byte (64-bit caller) and 44-byte (32-bit caller) layouts. All integers
// little-endian.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/records/layout.h"

namespace corv {

// DRIVE_LIST: the value 16, the count of present drives, then the identifiers.
namespace drive_list {
inline constexpr FieldSpec kMagic{0, 4};
inline constexpr FieldSpec kCount{4, 4};
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr uint32_t kMagicValue = 16;
inline constexpr FieldSpec kHeader[] = {kMagic, kCount};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
}  // namespace drive_list

std::vector<uint8_t> encode_drive_list(const std::vector<uint32_t>& ids);
// Nullopt when the bytes are too short for the count they announce.
std::optional<std::vector<uint32_t>> decode_drive_list(const uint8_t* data, std::size_t size);

// DRIVE_INFO: length (16, or 16 + strlen(path) + 1), identifier, prevent flag,
// letter ('A'..'Z' or 0), two zero bytes, path offset (16 or 0), then the path.
namespace drive_info {
inline constexpr FieldSpec kLength{0, 4};
inline constexpr FieldSpec kDriveId{4, 4};
inline constexpr FieldSpec kPrevent{8, 1};
inline constexpr FieldSpec kLetter{9, 1};
inline constexpr FieldSpec kZero{10, 2};
inline constexpr FieldSpec kPathOffset{12, 4};
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr FieldSpec kHeader[] = {kLength, kDriveId, kPrevent, kLetter, kZero, kPathOffset};
static_assert(fields_are_contiguous(kHeader, kHeaderSize));
}  // namespace drive_info

struct DRIVE_INFO {
  uint32_t drive_id = 0;
  uint8_t prevent = 0;
  char letter = 0;                  // 0 = none
  std::optional<std::string> path;  // present when an image is mounted
};

std::vector<uint8_t> encode_drive_info(const DRIVE_INFO& info);
// Nullopt when the record's length field exceeds the bytes, or the path is not
// terminated inside the record.
std::optional<DRIVE_INFO> decode_drive_info(const uint8_t* data, std::size_t size);

// LETTER_REQUEST: at least 16 bytes; identifier at 4, new letter at 9 (0 = remove).
namespace letter_request {
inline constexpr std::size_t kMinSize = 16;
inline constexpr FieldSpec kDriveId{4, 4};
inline constexpr FieldSpec kLetter{9, 1};
}  // namespace letter_request

// SCSI_PASS_THROUGH / SCSI_PASS_THROUGH_DIRECT. The 64-bit layout aligns the
// pointer-sized buffer field to 8; the 32-bit layout does not. ScsiStatus,
// SenseInfoLength and DataTransferLength sit at the same offsets in both.
namespace pass_through {
inline constexpr FieldSpec kLength{0, 2};
inline constexpr FieldSpec kScsiStatus{2, 1};
inline constexpr FieldSpec kPathId{3, 1};
inline constexpr FieldSpec kTargetId{4, 1};
inline constexpr FieldSpec kLun{5, 1};
inline constexpr FieldSpec kCdbLength{6, 1};
inline constexpr FieldSpec kSenseInfoLength{7, 1};
inline constexpr FieldSpec kDataIn{8, 1};
inline constexpr FieldSpec kDataTransferLength{12, 4};
inline constexpr FieldSpec kTimeOutValue{16, 4};
// 64-bit caller.
inline constexpr FieldSpec kDataBuffer64{24, 8};
inline constexpr FieldSpec kSenseInfoOffset64{32, 4};
inline constexpr FieldSpec kCdb64{36, 16};
inline constexpr std::size_t kSize64 = 56;
// 32-bit caller.
inline constexpr FieldSpec kDataBuffer32{20, 4};
inline constexpr FieldSpec kSenseInfoOffset32{24, 4};
inline constexpr FieldSpec kCdb32{28, 16};
inline constexpr std::size_t kSize32 = 44;
static_assert(kCdb64.end() <= kSize64 && kSize64 % 8 == 0);
static_assert(kCdb32.end() == kSize32);
static_assert(kDataBuffer64.offset == kTimeOutValue.end() + 4, "pointer aligned to 8 on 64-bit");
static_assert(kDataBuffer32.offset == kTimeOutValue.end());
}  // namespace pass_through

// The fields the driver reads from a pass-through record, whatever its width.
struct SCSI_PASS_THROUGH {
  uint16_t length = 0;
  uint8_t scsi_status = 0;
  uint8_t path_id = 0;
  uint8_t target_id = 0;
  uint8_t lun = 0;
  uint8_t cdb_length = 0;
  uint8_t sense_info_length = 0;
  uint8_t data_in = 0;
  uint32_t data_transfer_length = 0;
  uint32_t time_out_value = 0;
  uint64_t data_buffer = 0;  // offset (0x4D004) or caller's pointer value (0x4D014; never dereferenced)
  uint32_t sense_info_offset = 0;
  uint8_t cdb[16] = {};
};

inline std::size_t pass_through_size(bool caller_is_32bit) {
  return caller_is_32bit ? pass_through::kSize32 : pass_through::kSize64;
}
// REQUIRES: `data` holds pass_through_size(caller_is_32bit) bytes.
SCSI_PASS_THROUGH decode_pass_through(const uint8_t* data, bool caller_is_32bit);
// REQUIRES: `data` has room for pass_through_size(caller_is_32bit) bytes.
void encode_pass_through(const SCSI_PASS_THROUGH& record, uint8_t* data, bool caller_is_32bit);

}  // namespace corv
