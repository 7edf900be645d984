#pragma once
// Byte layouts of the values a drive keeps under the parameters key. All
// integers little-endian. DES (ECB, the driver's record key) enciphers whole
// 8-byte blocks as noted.
//
// Drive record "%d", four forms:
//   empty  4 zero bytes
//   path   u32 1 (clear), then enciphered: u32 signature 'zvxs', the image
//          path and its NUL, zero bytes up to a multiple of 8;
//          total 4 + (strlen(path) + 5 rounded up to a multiple of 8)
//   table  u32 2 (clear), then enciphered: u32 signature 'zvxs', the adopted
//          TRACK_TABLE (its table length bytes), zero bytes up to a multiple
//          of 8; total 4 + (table length + 4 rounded up to a multiple of 8)
//   files  u32 3 (clear), then as the table form: an adopted TRACK_TABLE that
//          carries a data file list (shared/records/data_file_list.h)
// Properties record "%d_Properties": 88 bytes, all enciphered: u32 signature
//   'zvxp', the 4 RPC state bytes, 80 zero bytes.
//
// A signature is the value of its four characters as a multi-character
// constant (first character in the most significant byte), stored
// little-endian: 'zvxs' is stored as the bytes "sxvz".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/core/scsi/rpc_state.h"
#include "shared/crypto/des.h"
#include "shared/records/layout.h"

namespace ondrel {

namespace drive_record_layout {
inline constexpr corv::FieldSpec kForm{0, 4};       // not enciphered
inline constexpr corv::FieldSpec kSignature{4, 4};  // first enciphered field
inline constexpr std::size_t kPayloadOffset = 8;    // path or TRACK_TABLE
inline constexpr corv::FieldSpec kHeader[] = {kForm, kSignature};
static_assert(corv::fields_are_contiguous(kHeader, kPayloadOffset));
inline constexpr std::size_t kEncipheredFrom = kSignature.offset;
inline constexpr std::size_t kEmptySize = 4;
inline constexpr uint32_t kFormEmpty = 0;
inline constexpr uint32_t kFormPath = 1;
inline constexpr uint32_t kFormTable = 2;
inline constexpr uint32_t kFormFiles = 3;
}  // namespace drive_record_layout

namespace properties_layout {
inline constexpr corv::FieldSpec kSignature{0, 4};
inline constexpr corv::FieldSpec kRpcState{4, 4};
inline constexpr corv::FieldSpec kReserved{8, 80};
inline constexpr std::size_t kSize = 88;
inline constexpr corv::FieldSpec kFields[] = {kSignature, kRpcState, kReserved};
static_assert(corv::fields_are_contiguous(kFields, kSize));
static_assert(kSize % 8 == 0);
}  // namespace properties_layout

inline constexpr uint32_t signature_of(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}
inline constexpr uint32_t kDriveRecordSignature = signature_of("zvxs");
inline constexpr uint32_t kPropertiesSignature = signature_of("zvxp");

std::vector<uint8_t> encode_empty_drive_record();
std::vector<uint8_t> encode_path_drive_record(const corv::DesSchedules& key, std::string_view path);
std::vector<uint8_t> encode_table_drive_record(const corv::DesSchedules& key, std::span<const uint8_t> table);
std::vector<uint8_t> encode_files_drive_record(const corv::DesSchedules& key, std::span<const uint8_t> table);
std::vector<uint8_t> encode_properties_record(const corv::DesSchedules& key, const RpcState& rpc);

// A drive record read back: its form and, deciphered, its payload (the path
// without its NUL, or the table bytes up to the end of the value for the
// table and files forms).
struct DecodedDriveRecord {
  uint32_t form = drive_record_layout::kFormEmpty;
  std::string path;
  std::vector<uint8_t> table;
};

// Deciphers a drive record of `bytes`. False for a record that is not a well
// formed path or table record (too short, unknown form, wrong signature, a
// path without its NUL); the empty form is also false (nothing to mount).
bool decode_drive_record(const corv::DesSchedules& key, std::span<const uint8_t> bytes, DecodedDriveRecord* out);
// Deciphers a properties record: false when shorter than 88 bytes or its
// signature is wrong.
bool decode_properties_record(const corv::DesSchedules& key, std::span<const uint8_t> bytes, RpcState* rpc);

}  // namespace ondrel
