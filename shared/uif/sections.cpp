/*
 * Reads the "blms" track table and the "blss" layout descriptor from the tag area. Each public
 * reader finds the first tag of its name and reads the fixed prefix after the tag head. It then
 * hands the rest to read_payload, which reads the stored bytes and decrypts them with the data
 * cipher when the file is encrypted. Finally read_payload either checks the bytes against the raw
 * size or decompresses them into at most that many bytes.
 */
#include "shared/uif/sections.h"

#include <new>

#include "shared/records/endian.h"
#include "shared/uif/decode_limits.h"
#include "shared/uif/payload_codec.h"
#include "shared/uif/tag.h"

namespace corv {

namespace {

// Reads the section payload after `prefix_size` fixed bytes, decrypts it and
// decodes it into `raw_size` bytes.
UifStatus read_payload(UifByteSource& source, const UifHeader& header, UifCipher& cipher, const UifTag& tag,
                       size_t prefix_size, bool compressed, uint32_t raw_size, std::vector<uint8_t>* out) {
  // The raw size comes from the file, so it is capped before it becomes a decode capacity or the
  // length that a raw payload must match.
  if (raw_size > kUifMaxSectionBytes) return UifStatus::kTooLarge;
  // Callers have already checked that length >= prefix_size, so this cannot wrap; for example, a
  // length of 108 with an 8-byte prefix leaves 100 stored bytes.
  const uint64_t stored = tag.length - prefix_size;
  // A stored size larger than the whole file cannot all be present, so it is rejected before a
  // buffer of that size is allocated.
  if (stored > header.file_size) return UifStatus::kReadFailed;  // cannot all be there
  try {
    std::vector<uint8_t> payload(stored);
    if (!source.read_at(tag.content_offset + prefix_size, payload.data(), payload.size())) {
      return UifStatus::kReadFailed;
    }
    // decrypt_data works only on whole 8-byte groups, so a tail shorter than 8 bytes stays as
    // stored.
    if (header.encrypted()) cipher.decrypt_data(payload.data(), payload.size());
    if (!compressed) {
      // An uncompressed payload must be exactly raw size bytes; a longer or shorter payload is
      // treated as corrupt, not cut or padded.
      if (payload.size() != raw_size) return UifStatus::kSectionCorrupt;
      *out = std::move(payload);
      return UifStatus::kOk;
    }
    const CodecStatus status = uif_decompress(header.method, payload.data(), payload.size(), raw_size, out);
    // Out-of-memory is reported on its own; every other codec failure becomes kSectionCorrupt.
    if (status == CodecStatus::kOutOfMemory) return UifStatus::kOutOfMemory;
    return status == CodecStatus::kOk ? UifStatus::kOk : UifStatus::kSectionCorrupt;
  } catch (const std::bad_alloc&) {
    return UifStatus::kOutOfMemory;
  }
}

}  // namespace

UifStatus read_uif_track_table(UifByteSource& source, const UifHeader& header, UifCipher& cipher,
                               std::vector<uint8_t>* out) {
  // The output is cleared first, so every failure path leaves it empty.
  out->clear();
  UifTag tag;
  if (!find_uif_tag(source, header, kUifTagTrackTable, &tag)) return UifStatus::kNoSection;
  if (tag.length < uif_tag::kTablePrefixSize) return UifStatus::kSectionCorrupt;
  uint8_t prefix[uif_tag::kTablePrefixSize];
  if (!source.read_at(tag.content_offset, prefix, sizeof prefix)) return UifStatus::kReadFailed;
  const bool compressed = load_le32(prefix + uif_tag::kCompressedFlag.offset) != 0;
  const uint32_t raw_size = load_le32(prefix + uif_tag::kCountOrRawSize.offset);
  return read_payload(source, header, cipher, tag, sizeof prefix, compressed, raw_size, out);
}

UifStatus read_uif_descriptor(UifByteSource& source, const UifHeader& header, UifCipher& cipher, uint32_t* kind,
                              std::vector<uint8_t>* out) {
  // The output and the kind are reset first, so a failure leaves an empty descriptor of kind 0.
  out->clear();
  *kind = 0;
  UifTag tag;
  if (!find_uif_tag(source, header, kUifTagDescriptor, &tag)) return UifStatus::kNoSection;
  if (tag.length < uif_tag::kDescriptorPrefixSize) return UifStatus::kSectionCorrupt;
  uint8_t prefix[uif_tag::kDescriptorPrefixSize];
  if (!source.read_at(tag.content_offset, prefix, sizeof prefix)) return UifStatus::kReadFailed;
  const bool compressed = load_le32(prefix + uif_tag::kCompressedFlag.offset) != 0;
  const uint32_t raw_size = load_le32(prefix + uif_tag::kCountOrRawSize.offset);
  *kind = load_le32(prefix + uif_tag::kDescriptorKind.offset);
  // A raw size of 0 returns before read_payload, so no payload bytes are read or decrypted and the
  // compressed flag is ignored.
  if (raw_size == 0) return UifStatus::kOk;
  return read_payload(source, header, cipher, tag, sizeof prefix, compressed, raw_size, out);
}

}  // namespace corv
