/*
 * Builds and reads the byte values of drive and properties records. Each enciphered drive form
 * goes through encode_enciphered, which lays out the form, signature and payload in a zero-filled
 * buffer and then DES-enciphers everything after the form in 8-byte groups. decode_drive_record
 * reverses that: it checks the clear form before deciphering and the signature after. Properties
 * records are enciphered whole, from offset 0. Encoding and decoding must use the same key
 * schedules, or the signature check fails.
 */
#include "driver/core/persist/record_format.h"

#include <cstring>

#include "shared/records/endian.h"

namespace ondrel {
namespace {

// Rounds up to the next multiple of 8, so 5 gives 8 and 8 stays 8.
constexpr std::size_t round_up8(std::size_t n) { return (n + 7) / 8 * 8; }

// form, then the enciphered signature and payload padded with zeros.
std::vector<uint8_t> encode_enciphered(const corv::DesSchedules& key, uint32_t form, const uint8_t* payload,
                                       std::size_t payload_size) {
  using namespace drive_record_layout;
  // For the path "ab" the payload is 3 bytes with its NUL. round_up8(4 + 3) is 8, so the value is
  // 4 + 8 = 12 bytes. The zero fill supplies the padding.
  std::vector<uint8_t> out(kEncipheredFrom + round_up8(kSignature.width + payload_size), 0);
  corv::store_le32(out.data() + kForm.offset, form);
  corv::store_le32(out.data() + kSignature.offset, kDriveRecordSignature);
  if (payload_size != 0) std::memcpy(out.data() + kPayloadOffset, payload, payload_size);
  // The enciphered part is a whole number of 8-byte groups by construction, so this division
  // leaves no remainder.
  corv::des_encrypt_groups(key, out.data() + kEncipheredFrom, (out.size() - kEncipheredFrom) / 8);
  return out;
}

}  // namespace

std::vector<uint8_t> encode_empty_drive_record() {
  return std::vector<uint8_t>(drive_record_layout::kEmptySize, 0);
}

std::vector<uint8_t> encode_path_drive_record(const corv::DesSchedules& key, std::string_view path) {
  std::string with_nul(path);
  // The NUL is enciphered with the path, and decode_drive_record finds the end of the path by it.
  with_nul.push_back('\0');
  return encode_enciphered(key, drive_record_layout::kFormPath, reinterpret_cast<const uint8_t*>(with_nul.data()),
                           with_nul.size());
}

std::vector<uint8_t> encode_table_drive_record(const corv::DesSchedules& key, std::span<const uint8_t> table) {
  return encode_enciphered(key, drive_record_layout::kFormTable, table.data(), table.size());
}

std::vector<uint8_t> encode_files_drive_record(const corv::DesSchedules& key, std::span<const uint8_t> table) {
  return encode_enciphered(key, drive_record_layout::kFormFiles, table.data(), table.size());
}

std::vector<uint8_t> encode_properties_record(const corv::DesSchedules& key, const RpcState& rpc) {
  using namespace properties_layout;
  std::vector<uint8_t> out(kSize, 0);
  corv::store_le32(out.data() + kSignature.offset, kPropertiesSignature);
  std::memcpy(out.data() + kRpcState.offset, rpc.data(), rpc.size());
  corv::des_encrypt_groups(key, out.data(), kSize / 8);
  return out;
}

bool decode_drive_record(const corv::DesSchedules& key, std::span<const uint8_t> bytes, DecodedDriveRecord* out) {
  using namespace drive_record_layout;
  if (bytes.size() < kForm.end()) return false;
  const uint32_t form = corv::load_le32(bytes.data() + kForm.offset);
  // The empty form is rejected here, before any deciphering.
  if (form != kFormPath && form != kFormTable && form != kFormFiles) return false;
  std::vector<uint8_t> clear(bytes.begin(), bytes.end());
  // Whole blocks only; trailing bytes of an odd-sized value stay as they are.
  corv::des_decrypt_groups(key, clear.data() + kEncipheredFrom, (clear.size() - kEncipheredFrom) / 8);
  // A value of 4 to 7 bytes deciphers no group and fails here on its size.
  if (clear.size() < kPayloadOffset || corv::load_le32(clear.data() + kSignature.offset) != kDriveRecordSignature) {
    return false;
  }
  out->form = form;
  const uint8_t* payload = clear.data() + kPayloadOffset;
  const std::size_t payload_size = clear.size() - kPayloadOffset;
  if (form == kFormPath) {
    const void* nul = std::memchr(payload, 0, payload_size);
    if (nul == nullptr) return false;
    out->path.assign(reinterpret_cast<const char*>(payload), static_cast<const uint8_t*>(nul) - payload);
  } else {
    // The table keeps the zero padding, up to the end of the value.
    out->table.assign(payload, payload + payload_size);
  }
  return true;
}

bool decode_properties_record(const corv::DesSchedules& key, std::span<const uint8_t> bytes, RpcState* rpc) {
  using namespace properties_layout;
  if (bytes.size() < kSize) return false;
  std::vector<uint8_t> clear(bytes.begin(), bytes.end());
  // A value longer than 88 bytes has all its whole groups deciphered, but only the signature and
  // RPC state at the start are read.
  corv::des_decrypt_groups(key, clear.data(), clear.size() / 8);
  if (corv::load_le32(clear.data() + kSignature.offset) != kPropertiesSignature) return false;
  std::memcpy(rpc->data(), clear.data() + kRpcState.offset, rpc->size());
  return true;
}

}  // namespace ondrel
