/*
 * Encodes and decodes the byte records of the drive control codes: the drive id list, a drive
 * description with an optional path, and the SCSI pass-through request. All fields are
 * little-endian at offsets from the layout namespaces. The list and info decoders check every
 * length against the given size before reading. The pass-through pair picks its 32-bit or 64-bit
 * field offsets from the caller's word size.
 */
#include "shared/records/control_records.h"

#include <cstring>
#include <utility>

#include "shared/records/endian.h"

namespace corv {

std::vector<uint8_t> encode_drive_list(const std::vector<uint32_t>& ids) {
  // Each id takes 4 bytes after the header, so three ids add 12 bytes.
  std::vector<uint8_t> out(drive_list::kHeaderSize + 4 * ids.size());
  store_le32(out.data() + drive_list::kMagic.offset, drive_list::kMagicValue);
  store_le32(out.data() + drive_list::kCount.offset, uint32_t(ids.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) store_le32(out.data() + drive_list::kHeaderSize + 4 * i, ids[i]);
  return out;
}

std::optional<std::vector<uint32_t>> decode_drive_list(const uint8_t* data, std::size_t size) {
  if (size < drive_list::kHeaderSize) return std::nullopt;
  // count is held in 64 bits so 4 * count cannot wrap. A count of 0x40000000 gives 2^32 and is
  // correctly rejected.
  const uint64_t count = load_le32(data + drive_list::kCount.offset);
  if (drive_list::kHeaderSize + 4 * count > size) return std::nullopt;
  std::vector<uint32_t> ids(count);
  for (std::size_t i = 0; i < count; ++i) ids[i] = load_le32(data + drive_list::kHeaderSize + 4 * i);
  return ids;
}

std::vector<uint8_t> encode_drive_info(const DRIVE_INFO& info) {
  using namespace drive_info;
  // The path is stored with its NUL right after the header. Without a path the record is just the
  // header.
  const std::size_t length = kHeaderSize + (info.path ? info.path->size() + 1 : 0);
  // Zero-filled, so when there is no path its offset stays 0, which the decoder reads as no path.
  std::vector<uint8_t> out(length, 0);
  store_le32(out.data() + kLength.offset, uint32_t(length));
  store_le32(out.data() + kDriveId.offset, info.drive_id);
  out[kPrevent.offset] = info.prevent;
  out[kLetter.offset] = uint8_t(info.letter);
  if (info.path) {
    store_le32(out.data() + kPathOffset.offset, uint32_t(kHeaderSize));
    std::memcpy(out.data() + kHeaderSize, info.path->data(), info.path->size());
  }
  return out;
}

std::optional<DRIVE_INFO> decode_drive_info(const uint8_t* data, std::size_t size) {
  using namespace drive_info;
  if (size < kHeaderSize) return std::nullopt;
  const uint32_t length = load_le32(data + kLength.offset);
  // length must cover the header and lie within the bytes received. Bytes past length are ignored.
  if (length < kHeaderSize || length > size) return std::nullopt;
  const uint32_t path_offset = load_le32(data + kPathOffset.offset);
  std::optional<std::string> path;
  if (path_offset != 0) {
    // The path must start inside the record and reach a NUL before length. A path "a" at the
    // header size needs length of at least the header size plus 2.
    if (path_offset >= length) return std::nullopt;
    const void* nul = std::memchr(data + path_offset, 0, length - path_offset);
    if (nul == nullptr) return std::nullopt;
    path = std::string(reinterpret_cast<const char*>(data + path_offset),
                       static_cast<const uint8_t*>(nul) - (data + path_offset));
  }
  return DRIVE_INFO{load_le32(data + kDriveId.offset), data[kPrevent.offset], char(data[kLetter.offset]),
                    std::move(path)};
}

// d must hold a whole record of pass_through_size(caller_is_32bit) bytes, because every field is
// read without a size check.
SCSI_PASS_THROUGH decode_pass_through(const uint8_t* d, bool caller_is_32bit) {
  using namespace pass_through;
  SCSI_PASS_THROUGH r;
  r.length = load_le16(d + kLength.offset);
  r.scsi_status = d[kScsiStatus.offset];
  r.path_id = d[kPathId.offset];
  r.target_id = d[kTargetId.offset];
  r.lun = d[kLun.offset];
  r.cdb_length = d[kCdbLength.offset];
  r.sense_info_length = d[kSenseInfoLength.offset];
  r.data_in = d[kDataIn.offset];
  r.data_transfer_length = load_le32(d + kDataTransferLength.offset);
  r.time_out_value = load_le32(d + kTimeOutValue.offset);
  // The data buffer address is 4 bytes for a 32-bit caller, so the sense offset and CDB use their
  // own offsets in that layout.
  if (caller_is_32bit) {
    r.data_buffer = load_le32(d + kDataBuffer32.offset);
    r.sense_info_offset = load_le32(d + kSenseInfoOffset32.offset);
    std::memcpy(r.cdb, d + kCdb32.offset, sizeof r.cdb);
  } else {
    r.data_buffer = load_le64(d + kDataBuffer64.offset);
    r.sense_info_offset = load_le32(d + kSenseInfoOffset64.offset);
    std::memcpy(r.cdb, d + kCdb64.offset, sizeof r.cdb);
  }
  return r;
}

void encode_pass_through(const SCSI_PASS_THROUGH& r, uint8_t* d, bool caller_is_32bit) {
  using namespace pass_through;
  // The whole record is cleared first, so bytes not covered by a field come out zero.
  std::memset(d, 0, pass_through_size(caller_is_32bit));
  store_le16(d + kLength.offset, r.length);
  d[kScsiStatus.offset] = r.scsi_status;
  d[kPathId.offset] = r.path_id;
  d[kTargetId.offset] = r.target_id;
  d[kLun.offset] = r.lun;
  d[kCdbLength.offset] = r.cdb_length;
  d[kSenseInfoLength.offset] = r.sense_info_length;
  d[kDataIn.offset] = r.data_in;
  store_le32(d + kDataTransferLength.offset, r.data_transfer_length);
  store_le32(d + kTimeOutValue.offset, r.time_out_value);
  if (caller_is_32bit) {
    // Only the low 32 bits of the address are kept in the 32-bit layout.
    store_le32(d + kDataBuffer32.offset, uint32_t(r.data_buffer));
    store_le32(d + kSenseInfoOffset32.offset, r.sense_info_offset);
    std::memcpy(d + kCdb32.offset, r.cdb, sizeof r.cdb);
  } else {
    store_le64(d + kDataBuffer64.offset, r.data_buffer);
    store_le32(d + kSenseInfoOffset64.offset, r.sense_info_offset);
    std::memcpy(d + kCdb64.offset, r.cdb, sizeof r.cdb);
  }
}

}  // namespace corv
