/*
 * Builds each tag of the tag area as a head, then little-endian u32 fields, then the payload.
 * Table and section payloads go through pack, which falls back to the raw bytes when compression
 * fails, and the first field records which one was kept. Encryption follows compression, so it
 * covers the bytes actually stored. The password check tag carries only the check made from the
 * first 64 trailer bytes and the key.
 */
#include "tray/containers/uif/tag_builder.h"

#include "shared/records/endian.h"
#include "shared/uif/password_check.h"
#include "shared/uif/payload_codec.h"
#include "shared/uif/tag.h"

namespace corv {

namespace {

// The payload compressed when the codec succeeds; `*compressed` tells which.
std::vector<uint8_t> pack(const std::vector<uint8_t>& raw, const UifCompression& codec, bool* compressed) {
  // The buffer is sized by the method's compression bound for the raw length.
  std::vector<uint8_t> packed(uif_compress_bound(codec.method, raw.size()));
  size_t length = packed.size();
  *compressed = compress_uif_payload(codec, raw.data(), raw.size(), packed.data(), &length) == CodecStatus::kOk;
  // On failure a copy of the raw bytes is returned, and `*compressed` stays false.
  if (!*compressed) return raw;
  packed.resize(length);
  return packed;
}

// Head, then the fixed u32 fields, then the payload.
std::vector<uint8_t> assemble(std::string_view name, const std::vector<uint32_t>& fields,
                              const std::vector<uint8_t>& payload) {
  // The length in the head counts the fields and the payload but not the head. For example, 2
  // fields and a 100-byte payload give 108.
  const size_t length = 4 * fields.size() + payload.size();
  std::vector<uint8_t> tag(uif_tag::kHeadSize + length);
  encode_uif_tag_head(name, static_cast<uint32_t>(length), tag.data());
  uint8_t* at = tag.data() + uif_tag::kHeadSize;
  for (uint32_t field : fields) {
    store_le32(at, field);
    at += 4;
  }
  std::copy(payload.begin(), payload.end(), at);
  return tag;
}

}  // namespace

std::vector<uint8_t> build_password_check_tag(const uint8_t trailer_before_digest[64], const DesSchedules& key) {
  std::vector<uint8_t> check(uif_tag::kPasswordCheckSize);
  make_uif_password_check(trailer_before_digest, key, check.data());
  return assemble(kUifTagPasswordCheck, {}, check);
}

std::vector<uint8_t> build_block_table_tag(const std::vector<UifBlockRecord>& records, const UifCompression& codec,
                                           UifCipher& cipher) {
  std::vector<uint8_t> raw(records.size() * uif_block::kSize);
  // Records are encoded back to back, each uif_block::kSize bytes.
  for (size_t i = 0; i < records.size(); ++i) encode_uif_block_record(records[i], raw.data() + i * uif_block::kSize);
  bool compressed = false;
  std::vector<uint8_t> payload = pack(raw, codec, &compressed);
  // The block table is encrypted with the table cipher call, unlike the sections, which use
  // encrypt_data.
  cipher.encrypt_table(payload.data(), payload.size());
  // The second field is the record count, not a byte size as in the track and descriptor tags.
  return assemble(kUifTagBlockTable, {compressed ? 1u : 0u, static_cast<uint32_t>(records.size())}, payload);
}

std::vector<uint8_t> build_track_table_tag(const std::vector<uint8_t>& table, const UifCompression& codec,
                                           UifCipher& cipher) {
  bool compressed = false;
  std::vector<uint8_t> payload = pack(table, codec, &compressed);
  cipher.encrypt_data(payload.data(), payload.size());
  // The second field is the raw table's byte size before compression.
  return assemble(kUifTagTrackTable, {compressed ? 1u : 0u, static_cast<uint32_t>(table.size())}, payload);
}

std::vector<uint8_t> build_descriptor_tag(uint32_t kind, const std::vector<uint8_t>& descriptor,
                                          const UifCompression& codec, UifCipher& cipher) {
  // An empty descriptor yields a tag with flag 0, size 0 and the kind, and no payload; nothing is
  // compressed or encrypted.
  if (descriptor.empty()) return assemble(kUifTagDescriptor, {0u, 0u, kind}, {});
  bool compressed = false;
  std::vector<uint8_t> payload = pack(descriptor, codec, &compressed);
  cipher.encrypt_data(payload.data(), payload.size());
  return assemble(kUifTagDescriptor, {compressed ? 1u : 0u, static_cast<uint32_t>(descriptor.size()), kind},
                  payload);
}

}  // namespace corv
